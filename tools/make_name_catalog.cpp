// make_name_catalog SOURCE OUTPUT
//
// Compiles a readable name-catalog source into a catalog file. The source
// holds one entry per line (tools/writers/name_catalog_writer.h,
// parse_catalog_source):
//   language english
//   case-sensitive no
//   white 0009-000D 0020            (white-space map keys, hexadecimal)
//   break 0009-000D 0020-002F ...   (token-breaking map keys)
//   New York City|New York|PLACE|city|no
// the last being canonical|variant|category|type|query-only; a variant
// with an unescaped '*' is a wildcard pattern. '#' starts a comment line.
// A malformed source is refused with "SOURCE:LINE: reason".

#include "tools/writers/name_catalog_writer.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_name_catalog SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_name_catalog: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    try {
        const std::string bytes = velnor_test::write_name_catalog(velnor_test::parse_catalog_source(source.str()));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) {
            std::cerr << "make_name_catalog: cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const velnor_test::catalog_source_error& e) {
        std::cerr << "make_name_catalog: " << argv[1] << ":" << e.line() << ": " << e.reason() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "make_name_catalog: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
