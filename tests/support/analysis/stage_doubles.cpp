/*
 * Test doubles of the segmentation, document-analysis and tagging stages, built from plain rows
 * instead of running those stages. Each double owns a suballocator, builds its terms, sentences,
 * tag assignments and their texts there with placement new, and links them by next and alternative
 * pointers, so it must outlive any stage reading them. rows_of turns a text into rows for
 * segmentation_double, and document_analysis_double bounds sentences by that double's row
 * pointers. tagging_double reads its analysis once, at construction.
 */
#include "tests/support/analysis/stage_doubles.h"

#include "kit/foundation/unicode_utilities.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/platform/config_markup.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace velnor_test {

// Characters are code points decoded from the UTF-8, so "né" gives two. The block has room for one
// more than the returned length.
velnor::text arena_text(velnor::suballocator& arena, const std::string& utf8) {
    const std::u32string s = decode_utf8(utf8);
    velnor::character* c = static_cast<velnor::character*>(arena.allocate((s.size() + 1) * sizeof(velnor::character)));
    for (std::size_t i = 0; i < s.size(); ++i)
        c[i] = velnor::character(s[i]);
    return velnor::text(c, s.size());
}

segmentation_double::segmentation_double(velnor::platform_interface& platform, const std::vector<term_row>& rows)
    : s_platform(platform), s_arena(1024, 2.0f) {
    // Each term becomes the next of the row before it, which gives one main chain in row order.
    for (const term_row& row : rows) {
        velnor::term* t = make(row);
        if (!s_rows.empty())
            s_rows.back()->set_next(t);
        s_rows.push_back(t);
    }
}

segmentation_double::~segmentation_double() {}

velnor::term* segmentation_double::make(const term_row& row) {
    const velnor::text name = arena_text(s_arena, row.text);
    void* place = s_arena.allocate(sizeof(velnor::term));
    // The number is taken before the increment, so rows get 0 to n-1 and each later alternative
    // gets the next free number. Both number limits read this count.
    return new (place) velnor::term(name.characters(), name.length(),
                                    static_cast<velnor::term::attribute_type>(row.attribute), row.start, row.end,
                                    nullptr, static_cast<int>(s_next_number++));
}

velnor::term* segmentation_double::add_alternative(std::size_t of, const term_row& row, std::size_t rejoin) {
    velnor::term* t = make(row);
    // A rejoin at or past the row count links to null, the same end that end_term reports.
    // Otherwise the reading rejoins the main chain at that row.
    t->set_next(rejoin < s_rows.size() ? s_rows.at(rejoin) : nullptr);
    velnor::term* last = s_rows.at(of);
    // Walking to the last alternative makes repeated calls append in call order: row 0 with
    // reading A, then B, links A to B. An out-of-range `of` throws from at().
    while (last->alternative())
        last = const_cast<velnor::term*>(last->alternative());
    last->set_alternative(t);
    return t;
}

std::vector<term_row> rows_of(const std::string& words, const std::vector<std::string>& abbreviations) {
    const std::u32string s = decode_utf8(words);
    std::vector<term_row> rows;
    auto letter = [](char32_t c) {
        return velnor::unicode_utilities::is_alphabetic(c) || velnor::unicode_utilities::is_digit(c);
    };
    // Worked case: "Mr. Smith" with abbreviations {"Mr."}. The run "Mr" ends at 2, and "Mr." is
    // listed, so the row is {"Mr.", 0, 3, 4}. The blank is skipped, and "Smith" gives {"Smith", 4,
    // 9, 2}. Unlisted, the '.' becomes its own row {".", 2, 3, 1}.
    for (std::size_t i = 0; i < s.size();) {
        if (velnor::unicode_utilities::is_white_space(s[i])) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        if (letter(s[i]))
            while (j < s.size() && letter(s[j]))
                ++j;
        unsigned attribute = letter(s[i]) ? 2 : velnor::unicode_utilities::is_punctuation(s[i]) ? 1 : 0;
        // Only letter runs can take a following '.', so a mark before a '.' stays a row of its
        // own.
        if (j < s.size() && s[j] == U'.' && letter(s[i]) &&
            std::find(abbreviations.begin(), abbreviations.end(), readable(s.substr(i, j + 1 - i))) !=
                abbreviations.end()) {
            ++j;
            attribute = 4;
        }
        rows.push_back(term_row{readable(s.substr(i, j - i)), i, j, attribute});
        i = j;
    }
    return rows;
}

document_analysis_double::document_analysis_double(velnor::platform_interface& platform,
                                                   const segmentation_double& terms,
                                                   const std::vector<sentence_rows>& sentences, const char* language)
    : s_platform(platform), s_arena(1024, 2.0f), s_paragraphs(s_arena), s_settings(s_arena) {
    int number = 0;
    for (const sentence_rows& r : sentences) {
        // A row index at or past the row count stands for the chain's end, null. With two rows,
        // {0, 2} covers both.
        const velnor::term* first = r.first < terms.rows() ? terms.row(r.first) : nullptr;
        const velnor::term* end = r.end < terms.rows() ? terms.row(r.end) : nullptr;
        void* place = s_arena.allocate(sizeof(velnor::sentence));
        velnor::sentence* s = new (place) velnor::sentence(first, end, r.heading, r.query, number++);
        if (!s_sentences.empty())
            s_sentences.back()->set_next(s);
        s_sentences.push_back(s);
    }
    // With no sentences there is no paragraph, so first_paragraph equals end_paragraph.
    if (!s_sentences.empty())
        s_paragraphs.push_back(velnor::paragraph(s_sentences.front(), nullptr, 0));
    // The setting ends at the last row's end offset, or at 0 with no rows. Alternatives are not
    // counted, even when they reach further.
    const unsigned long end = terms.rows() ? terms.row(terms.rows() - 1)->end_char_offset() : 0;
    s_settings.push_back(velnor::language_setting(language, 0, end, 0));
}

document_analysis_double::~document_analysis_double() {}

velnor::language_setting_list::const_iterator document_analysis_double::first_language_setting() const {
    return s_settings.begin();
}
velnor::language_setting_list::iterator document_analysis_double::first_language_setting() {
    return s_settings.begin();
}
velnor::language_setting_list::const_iterator document_analysis_double::end_language_setting() const {
    return s_settings.end();
}
velnor::language_setting_list::iterator document_analysis_double::end_language_setting() { return s_settings.end(); }
void document_analysis_double::insert_language_setting_before(velnor::language_setting_list::iterator position,
                                                              const velnor::language_setting& setting) {
    position.insert_before(setting);
}
velnor::paragraph_list::const_iterator document_analysis_double::first_paragraph() const {
    return s_paragraphs.begin();
}
velnor::paragraph_list::const_iterator document_analysis_double::end_paragraph() const {
    return s_paragraphs.end();
}
// The markup-element and language-setting overloads ignore their argument: every range is the
// whole document, ending at null.
velnor::paragraph_list::const_iterator document_analysis_double::first_paragraph(
    velnor::markup_element_list::const_iterator) const {
    return s_paragraphs.begin();
}
velnor::paragraph_list::const_iterator document_analysis_double::end_paragraph(
    velnor::markup_element_list::const_iterator) const {
    return s_paragraphs.end();
}
const velnor::sentence* document_analysis_double::first_sentence(velnor::markup_element_list::const_iterator) const {
    return s_sentences.empty() ? nullptr : s_sentences.front();
}
const velnor::sentence* document_analysis_double::end_sentence(velnor::markup_element_list::const_iterator) const {
    return nullptr;
}
const velnor::sentence* document_analysis_double::first_sentence(
    velnor::language_setting_list::const_iterator) const {
    return s_sentences.empty() ? nullptr : s_sentences.front();
}
const velnor::sentence* document_analysis_double::end_sentence(velnor::language_setting_list::const_iterator) const {
    return nullptr;
}
// Sentence numbers run from 0 to n-1, so the limit is the count. There is one paragraph exactly
// when there are sentences.
unsigned int document_analysis_double::sentence_number_limit() const {
    return static_cast<unsigned int>(s_sentences.size());
}
unsigned int document_analysis_double::paragraph_number_limit() const { return s_sentences.empty() ? 0 : 1; }

tagging_double::tagging_double(velnor::platform_interface& platform,
                               const velnor::document_analysis_interface& analysis,
                               const std::map<std::string, std::vector<std::string>>& tags_by_word,
                               const std::vector<std::string>& default_tags)
    : s_platform(platform), s_arena(1024, 2.0f) {
    // Sentences are visited breadth-first from each setting's first sentence, along next and
    // alternative links. The queue is indexed because it grows while being read.
    std::vector<const velnor::sentence*> queue;
    for (auto l = analysis.first_language_setting(); l != analysis.end_language_setting(); ++l)
        if (analysis.first_sentence(l))
            queue.push_back(analysis.first_sentence(l));
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const velnor::sentence* s = queue[i];
        // A sentence reached twice is tagged once. Its head is recorded as null before tagging, so
        // a sentence without tokens still counts as seen.
        if (s_heads.count(s->number()))
            continue;
        velnor::tag_assignment* previous = nullptr;
        s_heads[s->number()] = nullptr;
        // Only next links are followed, so term alternatives get no tags.
        for (const velnor::term* t = s->first_token(); t && t != s->end_token(); t = t->next()) {
            auto found = tags_by_word.find(readable(t->name()));
            const std::vector<std::string>& tags = found == tags_by_word.end() ? default_tags : found->second;
            velnor::tag_assignment* main = nullptr;
            velnor::tag_assignment* last = nullptr;
            // Worked case: with {"Bill": {"Np", "Nn"}} and default {"Nn"}, "Bill paid" gives Np
            // for Bill with alternative Nn, then Nn for paid, numbered 0, 1, 2.
            for (const std::string& tag : tags) {
                void* place = s_arena.allocate(sizeof(velnor::tag_assignment));
                velnor::tag_assignment* a = new (place)
                    velnor::tag_assignment(arena_text(s_arena, tag), t, static_cast<int>(s_next_number++));
                if (last)
                    last->set_alternative(a);
                else
                    main = a;
                last = a;
            }
            if (previous)
                previous->set_next(main);
            else
                s_heads[s->number()] = main;
            previous = main;
        }
        if (s->next())
            queue.push_back(s->next());
        if (s->alternative())
            queue.push_back(s->alternative());
    }
}

tagging_double::~tagging_double() {}

const velnor::tag_assignment* tagging_double::first_tag_assignment(const velnor::sentence* s) const {
    // Lookup is by sentence number, and a sentence not reached gives null.
    auto i = s_heads.find(s->number());
    return i == s_heads.end() ? nullptr : i->second;
}

}  // namespace velnor_test
