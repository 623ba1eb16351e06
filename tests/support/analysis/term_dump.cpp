#include "tests/support/analysis/term_dump.h"

namespace velnor_test {

std::string utf8(const velnor::text& t) {
    std::string out;
    for (unsigned long i = 0; i < t.length(); ++i) {
        std::uint32_t c = t[i].code();
        if (c == 0xFFFFFFFEu) {
            out += '<';
        } else if (c == 0xFFFFFFFFu) {
            out += '>';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string describe(const velnor::term& t, unsigned fields) {
    std::string out = utf8(t.name());
    if (fields & show_offsets)
        out += "(" + std::to_string(t.start_char_offset()) + "-" + std::to_string(t.end_char_offset()) + "," +
               std::to_string(static_cast<unsigned>(t.attribute())) + ")";
    if (fields & show_number)
        out += "#" + std::to_string(t.number());
    return out;
}

std::vector<std::string> term_list(const velnor::term* first, unsigned fields, const velnor::term* end) {
    std::vector<std::string> out;
    for (const velnor::term* t = first; t != end && t != nullptr; t = t->next())
        out.push_back(describe(*t, fields));
    return out;
}

std::string dump_terms(const velnor::term* first, unsigned fields, const velnor::term* end) {
    std::string out;
    for (const std::string& s : term_list(first, fields, end))
        out += (out.empty() ? "" : " ") + s;
    return out;
}

}  // namespace velnor_test
