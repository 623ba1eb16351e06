/*
 * Provides an in-memory list-item lexicon and per-language word lists that answer from sets of
 * code-point strings fixed at construction. It also converts between kit text, UTF-8 and code
 * points, and offers a driver that runs a generator over a byte array and copies each segment into
 * plain records. Where a log pointer or vector is given, the lexicon and word-list source record
 * what they were asked, so tests can check both the output and the generator's queries.
 */
#include "tests/support/intake/plaintext_resources.h"

#include "kit/intake/segment.h"

namespace velnor_test {

using namespace velnor;

std::u32string characters(const text& t) {
    std::u32string out;
    for (unsigned long i = 0; i < t.length(); ++i) out.push_back(static_cast<char32_t>(t[i].code()));
    return out;
}

// Decodes by the lead byte's high bits, then folds in six bits from each following byte: bytes C3
// 9F give (0x03 << 6) | 0x1F = 0xDF. Continuation bytes are read only while inside the string, and
// any other lead byte is taken as starting four bytes.
std::u32string characters(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        std::size_t n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else {
            c = b & 0x07;
            n = 4;
        }
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

// Encodes by code-point range into one to four bytes; U+2022 gives 0xE0 | 0x2 = E2, 0x80 | 0x00 =
// 80 and 0x80 | 0x22 = A2.
std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

text in_arena(suballocator& arena, const std::u32string& s) {
    character* p = static_cast<character*>(arena.allocate((s.size() + 1) * sizeof(character)));
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = character(static_cast<std::uint32_t>(s[i]));
    return text(p, s.size());
}

}  // namespace

sequence<text>::iterator fake_list_item_lookup::lookup(const text& word, sequence<text>::iterator position,
                                                       suballocator& arena) {
    const std::u32string w = characters(word);
    // Every word is logged, found or not, whenever a log vector is attached.
    if (asked) asked->push_back(w);
    // List words are checked first, so a word in both sets gets only the list-item analysis. The
    // iterator that insert_before returns is handed back to the generator; an unknown word returns
    // the position unchanged and adds no analysis.
    if (s_list_words.count(w))
        return position.insert_before(in_arena(arena, U"\xFFFFFFFELI\xFFFFFFFF"));
    if (s_other_words.count(w))
        return position.insert_before(in_arena(arena, U"NN"));
    return position;
}

bool fake_word_lists::is_sentence_ending_punct(const text& t) const {
    return s_punctuation.count(characters(t)) > 0;
}

bool fake_word_lists::is_uncapitalized_title_word(const text& t) const {
    return s_title_words.count(characters(t)) > 0;
}

const paragraph_word_lists* fake_word_list_source::word_lists(const char* language) {
    // Logs every request, including those for languages without lists, which get nullptr. The
    // returned pointer points into the map and stays valid while that entry remains.
    asked.push_back(language);
    auto it = lists.find(language);
    return it == lists.end() ? nullptr : &it->second;
}

plaintext_resources standard_resources(unsigned long max_segment_size, unsigned int paragraphs_in_segment) {
    plaintext_resources r;
    r.max_segment_size = max_segment_size;
    r.paragraphs_in_segment = paragraphs_in_segment;
    r.list_item_lookup.reset(new fake_list_item_lookup({U"*", U"-", U"\x2022"}, {U"note"}));
    std::unique_ptr<fake_word_list_source> source(new fake_word_list_source());
    for (const char* language : {"english", "french"})
        source->lists.emplace(language, fake_word_lists({U".", U"!", U"?"}, {U"of", U"the"}));
    r.word_list_source = std::move(source);
    return r;
}

std::vector<segment_record> run_document(generator_interface& generator, byte_array_byte_stream& stream,
                                         const std::string& document, const char* language,
                                         const char* encoding) {
    // The stream is pointed at the document and the generator reset before language and encoding
    // are set, so one generator and stream can run several documents in turn.
    stream.reset(document.data(), document.size());
    generator.reset();
    generator.set_language(language);
    generator.set_encoding(encoding);
    std::vector<segment_record> out;
    while (generator.more()) {
        segment s(generator);
        segment_record r;
        // Null encoding and format pointers are stored as "(null)" so the record always holds a
        // string.
        r.encoding = s.get_character_encoding() ? s.get_character_encoding() : "(null)";
        r.format = s.get_document_format() ? s.get_document_format() : "(null)";
        r.start_offset = s.get_start_unicode_offset();
        const vector<unsigned long>& offsets = s.get_offset_list();
        for (unsigned long i = 0; i < offsets.size(); ++i) r.byte_offsets.push_back(offsets[i]);
        // Markup elements are paired with text units by position, one markup per unit in order;
        // units past the last markup are marked "(no markup)".
        auto m = s.first_markup();
        for (auto u = s.first_text_unit(); u != s.end_text_unit(); ++u) {
            paragraph_record p;
            p.start = u->start_char_offset();
            p.end = u->end_char_offset();
            p.text = utf8(characters(u->characters()));
            if (m != s.end_markup()) {
                p.element = utf8(characters(m->type_name()));
                p.markup_start = m->start_markup_char_offset();
                p.markup_end = m->end_markup_char_offset();
                p.region_start = m->start_region_char_offset();
                p.region_end = m->end_region_char_offset();
                // The region texts are joined without separators.
                for (auto t = m->first_region(); t != m->end_region(); ++t) p.region += utf8(characters(*t));
                p.number = m->number();
                ++m;
            } else {
                p.element = "(no markup)";
            }
            r.paragraphs.push_back(p);
        }
        for (auto l = s.first_language_setting(); l != s.end_language_setting(); ++l)
            r.languages.push_back({l->language(), l->start_char_offset(), l->end_char_offset(), l->number()});
        out.push_back(r);
    }
    return out;
}

std::string outline(const std::vector<segment_record>& segments) {
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // A segment without paragraphs still adds its separator: segments [p]a, none and [p]b give
        // "[p]a /  / [p]b".
        if (i) out += " / ";
        for (std::size_t k = 0; k < segments[i].paragraphs.size(); ++k) {
            if (k) out += "|";
            out += "[" + segments[i].paragraphs[k].element + "]" + segments[i].paragraphs[k].text;
        }
    }
    return out;
}

}  // namespace velnor_test
