/*
 * Implements the tiling check and the client read loop. read_document resets the stream and the
 * generator, sets the language and encoding, and hands each segment's offsets to one tiling inside
 * a contract step. The tiling remembers where the previous segment ended and checks each new list
 * against that end, taking its allowed first offsets from possible_leads. finish checks the last
 * end only after a read that completed. Each broken rule reaches broken through fail, which
 * aborts.
 */
#include "tests/fuzz/fuzz_documents.h"

#include "kit/intake/segment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

const char* const encodings[22] = {
    "utf_8",      "cp_1252",    "shift_jis",  "euc_jp",     "big5",    "euc_cn",  "euc_kr",   "utf_16",
    "ucs_2",      "ucs_4",      "iso_8859_2", "iso_8859_5", "iso_8859_6", "iso_8859_7", "iso_8859_9", "cp_1250",
    "cp_1251",    "cp_1253",    "cp_1256",    "koi8_r",     "gb_18030", "tis_620",
};

std::vector<unsigned long> possible_leads(const std::string& d) {
    // Compares with an explicit length so that the NUL bytes of the marks count.
    auto starts = [&](const char* bytes, std::size_t n) { return d.size() >= n && d.compare(0, n, bytes, n) == 0; };
    // 0 is always allowed. A document starting FF FE 00 00 gives {0, 4, 2}, because both its
    // 4-byte test and its 2-byte test match.
    std::vector<unsigned long> out{0};
    if (starts("\xFF\xFE\x00\x00", 4) || starts("\x00\x00\xFE\xFF", 4) || starts("\x00\x00\xFF\xFE", 4) ||
        starts("\xFE\xFF\x00\x00", 4))
        out.push_back(4);
    if (starts("\xEF\xBB\xBF", 3))
        out.push_back(3);
    if (starts("\xFE\xFF", 2) || starts("\xFF\xFE", 2))
        out.push_back(2);
    return out;
}

tiling::tiling(const std::string& document, const char* what)
    : s_size(document.size()), s_leads(possible_leads(document)), s_what(what) {}

void tiling::fail(const std::string& what) const {
    broken(s_what + ": segment offsets do not tile the document (" + std::to_string(s_size) + " bytes): " + what);
}

void tiling::add(const velnor::fillable_segment_with_offset_interface& segment) {
    const velnor::vector<unsigned long>& offsets = segment.get_offset_list();
    ++s_segments;
    if (std::getenv("FUZZ_TRACE")) {
        std::fprintf(stderr, "%s segment %lu:", s_what.c_str(), s_segments);
        for (unsigned long i = 0; i < offsets.size(); ++i)
            std::fprintf(stderr, " %lu", offsets[i]);
        std::fprintf(stderr, "\n");
    }
    // A segment with no offsets leaves the previous end and the started flag as they were.
    if (offsets.size() == 0)
        return;
    const unsigned long first = offsets[0];
    // While the mend is pending, a segment may start up to three bytes off
    // the previous end (a character cut by a block boundary).
    const unsigned long slack = pending::offsets_tiling ? 3 : 0;
    if (!s_started) {
        if (std::find(s_leads.begin(), s_leads.end(), first) == s_leads.end())
            fail("the first character starts at " + std::to_string(first));
    } else if (first + slack < s_end || first > s_end + slack) {
        fail("segment " + std::to_string(s_segments) + " starts at " + std::to_string(first) +
             ", the previous one ended at " + std::to_string(s_end));
    }
    for (unsigned long i = 1; i < offsets.size(); ++i)
        if (offsets[i] < offsets[i - 1])
            fail("offsets fall from " + std::to_string(offsets[i - 1]) + " to " + std::to_string(offsets[i]) +
                 " in segment " + std::to_string(s_segments));
    // The offsets have already been checked to rise, so checking the last one against the size
    // covers the whole list.
    if (offsets[offsets.size() - 1] > s_size)
        fail("an offset past the end: " + std::to_string(offsets[offsets.size() - 1]));
    s_end = offsets[offsets.size() - 1];
    s_started = true;
}

void tiling::finish() const {
    const unsigned long slack = pending::offsets_tiling ? 3 : 0;
    if (!s_started) {
        // No character at all: only a document of nothing but its mark
        // (or a cut character, while the mend is pending).
        if (s_size > *std::max_element(s_leads.begin(), s_leads.end()) + slack)
            fail("no segment holds a character");
        return;
    }
    if (s_end + slack < s_size || s_end > s_size)
        fail("the last segment ends at " + std::to_string(s_end));
}

void read_document(velnor::generator_interface& generator, velnor::byte_array_byte_stream& stream,
                   const std::string& document, const char* language, const char* encoding, const char* what,
                   const char* file) {
    tiling offsets(document, what);
    const bool read = contract(file, [&] {
        stream.reset(document.data(), document.size());
        generator.reset();
        generator.set_language(language);
        generator.set_encoding(encoding);
        while (generator.more()) {
            velnor::segment s(generator);
            offsets.add(s);
        }
    });
    if (std::getenv("FUZZ_TRACE"))
        std::fprintf(stderr, "%s: %s\n", what, read ? "read to the end" : "refused");
    // A refused document may stop anywhere, so the end is checked only when the loop ran to
    // completion.
    if (read)
        offsets.finish();
}

}  // namespace fuzz
