// compile_resources SOURCE_DIR INSTALL_DIR
//
// Compiles a directory of readable resource sources into an installation
// directory (tools/resource_compiler.h says what each kind of source
// becomes). A malformed source stops it with "FILE:LINE: reason" before
// anything is written; exit status 0 on success, 1 on a refused source or a
// write failure, 2 on a wrong command line.

#include "tools/resource_compiler.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: compile_resources SOURCE_DIR INSTALL_DIR\n";
        return 2;
    }
    try {
        const std::vector<resource_compiler::compiled_file> files = resource_compiler::compile_directory(argv[1]);
        resource_compiler::install(files, argv[2]);
        std::cout << "compile_resources: " << files.size() << " files in " << argv[2] << "\n";
    } catch (const std::exception& e) {
        std::cerr << "compile_resources: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
