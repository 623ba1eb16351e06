#ifndef TESTS_SUPPORT_RESOURCES_NAME_CATALOG_WRITER_H
#define TESTS_SUPPORT_RESOURCES_NAME_CATALOG_WRITER_H

// Makes compiled name catalogs from readable descriptions, byte for byte in
// the format the reader expects. Tries are crit-bit trees over the sorted
// NUL-terminated keys; wildcard patterns get the filter tables and the
// automaton the reader runs. A description the format cannot hold is
// refused with std::invalid_argument.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velnor_test {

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

// The description in a catalog source: lines "language NAME",
// "case-sensitive yes|no", "white KEY...", "break KEY..." (replacing the
// defaults), '#' comments, and canonical|variant|category|type|query-only
// with query-only "yes" or "no" (or left out).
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
