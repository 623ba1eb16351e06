#ifndef TOOLS_WRITERS_NAME_CATALOG_WRITER_H
#define TOOLS_WRITERS_NAME_CATALOG_WRITER_H

// Makes compiled name catalogs from readable descriptions or sources (see
// parse_catalog_source), byte for byte in the format the reader expects.
// Tries are crit-bit trees over the sorted NUL-terminated keys; wildcard
// patterns get the filter tables and the automaton the reader runs. A
// description the format cannot hold is refused with std::invalid_argument.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velnor_test {

// A refusal that belongs to one line of a catalog source.
class catalog_source_error : public std::invalid_argument {
public:
    catalog_source_error(int line, const std::string& reason);
    int line() const { return s_line; }
    const std::string& reason() const { return s_reason; }

private:
    int s_line;
    std::string s_reason;
};

// Automaton tables of one pattern, given by hand (patterns with '?').
struct automaton_tables {
    std::uint32_t length = 0;  // accepting position in bytes
    std::vector<std::uint32_t> at_other;
    std::vector<std::uint32_t> at_blank;
    std::vector<std::uint32_t> for_zero;
    std::vector<std::uint32_t> for_one;
};

// One line canonical|variant|category|type|query-only. A variant with a
// '*' or '?' that no backslash escapes is a wildcard pattern; its tokens
// are separated by single blanks.
struct catalog_line {
    std::string canonical;
    std::string variant;
    std::string category;
    std::string type;
    bool query_only = false;
    std::optional<automaton_tables> automaton;  // required for a pattern with '?'
    int source_line = 0;  // in the catalog source; 0 when made in code
};

struct catalog_description {
    std::string language = "english";
    bool case_sensitive = false;  // a case-insensitive catalog stores upper-case variants
    std::vector<catalog_line> lines;
    // Map keys as in "pq.nc-config": hexadecimal code points or ranges a-b.
    std::vector<std::string> white_space = {"0009-000D", "0020"};
    std::vector<std::string> breaks = {"0009-000D", "0020-002F", "003A-0040", "005B-0060", "007B-007E"};
};

// The catalog's bytes.
std::string write_name_catalog(const catalog_description& description);

// The description in a catalog source, one entry per line (UTF-8):
//   language NAME
//   case-sensitive yes|no
//   white KEY...            white-space map keys (hexadecimal code points
//   break KEY...            or ranges a-b), replacing the defaults
//   CANONICAL|VARIANT|CATEGORY|TYPE[|QUERY-ONLY]
// with QUERY-ONLY "yes" or "no" (left out: "no"); a variant with a '*' or
// '?' that no backslash escapes is a wildcard pattern, its tokens separated
// by single blanks. Blank lines and lines beginning with '#' are skipped.
// A malformed line is refused with catalog_source_error; so is, when the
// catalog is written, an entry the format cannot hold.
catalog_description parse_catalog_source(const std::string& source);

// The byte offsets of the file's sections, for tests that damage them.
struct catalog_layout {
    std::uint32_t pool = 0;
    std::uint32_t canonical_trie = 0;
    std::uint32_t variant_trie = 0;
    std::uint32_t wildcard_section = 0;
};
catalog_layout layout_of(const std::string& catalog);

// The packed number of an entry record: query-only bit, category index
// (below 2^15) and type index (below 2^14).
std::string packed_number(bool query_only, std::uint32_t category, std::uint32_t type);

}  // namespace velnor_test

#endif
