#ifndef VELNOR_TESTS_SUPPORT_ANALYSIS_STAGE_DOUBLES_H
#define VELNOR_TESTS_SUPPORT_ANALYSIS_STAGE_DOUBLES_H

// Stand-ins for upstream stages, so that a stage can be fed exactly the
// records a test needs (term lattices no segmenter makes, empty sentences):
//
//   segmentation_double terms(platform, {{"New", 0, 3, 2}, {"York", 4, 8, 2}});
//   terms.add_alternative(0, {"New York", 0, 8, 0}, 2);   // rejoins at the end
//   document_analysis_double analysis(platform, terms, {{0, 2}});  // one sentence
//
// Terms are numbered in row order, alternatives after the rows.

#include "kit/analysis/stage_interfaces.h"
#include "kit/foundation/suballocator.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velnor_test {

struct term_row {
    std::string text;  // UTF-8
    unsigned long start;
    unsigned long end;
    unsigned attribute;  // velnor::term::attribute_type
};

// A segmentation stage over rows: one main chain in row order.
class segmentation_double : public velnor::term_segmentation_interface {
public:
    segmentation_double(velnor::platform_interface& platform, const std::vector<term_row>& rows);
    ~segmentation_double() override;

    // A reading hung at the end of row `of`'s alternative chain; its next
    // link leads to row `rejoin` (the row count: the chain's end).
    velnor::term* add_alternative(std::size_t of, const term_row& row, std::size_t rejoin);
    velnor::term* row(std::size_t i) const { return s_rows.at(i); }
    std::size_t rows() const { return s_rows.size(); }

    const velnor::term* first_term() const override { return s_rows.empty() ? nullptr : s_rows.front(); }
    velnor::term* first_term() override { return s_rows.empty() ? nullptr : s_rows.front(); }
    const velnor::term* end_term() const override { return nullptr; }
    velnor::term* end_term() override { return nullptr; }
    unsigned int token_number_limit() const override { return s_next_number; }
    unsigned int term_number_limit() const override { return s_next_number; }
    velnor::platform_interface& get_platform() const override { return s_platform; }

private:
    velnor::term* make(const term_row& row);

    velnor::platform_interface& s_platform;
    velnor::suballocator s_arena;
    std::vector<velnor::term*> s_rows;
    unsigned int s_next_number = 0;
};

// Words and marks of a text as rows: runs of letters or digits, single
// other characters; blanks separate. A run with a '.' right after it that
// is listed in `abbreviations` takes the '.' and the abbreviation
// attribute. Offsets count code points.
std::vector<term_row> rows_of(const std::string& utf8, const std::vector<std::string>& abbreviations = {});

// UTF-8 as a text whose characters live in the arena.
velnor::text arena_text(velnor::suballocator& arena, const std::string& utf8);

// A document analysis over a segmentation double: the given sentences (row
// ranges [first, end), chained in order), one paragraph over all of them,
// one language setting over everything.
class document_analysis_double : public velnor::document_analysis_interface {
public:
    struct sentence_rows {
        std::size_t first, end;
        bool heading = false;
        bool query = false;
    };

    document_analysis_double(velnor::platform_interface& platform, const segmentation_double& terms,
                             const std::vector<sentence_rows>& sentences, const char* language = "english");
    ~document_analysis_double() override;

    velnor::language_setting_list::const_iterator first_language_setting() const override;
    velnor::language_setting_list::iterator first_language_setting() override;
    velnor::language_setting_list::const_iterator end_language_setting() const override;
    velnor::language_setting_list::iterator end_language_setting() override;
    void insert_language_setting_before(velnor::language_setting_list::iterator position,
                                        const velnor::language_setting& setting) override;
    velnor::paragraph_list::const_iterator first_paragraph() const override;
    velnor::paragraph_list::const_iterator end_paragraph() const override;
    velnor::paragraph_list::const_iterator first_paragraph(velnor::markup_element_list::const_iterator) const override;
    velnor::paragraph_list::const_iterator end_paragraph(velnor::markup_element_list::const_iterator) const override;
    const velnor::sentence* first_sentence(velnor::markup_element_list::const_iterator) const override;
    const velnor::sentence* end_sentence(velnor::markup_element_list::const_iterator) const override;
    const velnor::sentence* first_sentence(velnor::language_setting_list::const_iterator) const override;
    const velnor::sentence* end_sentence(velnor::language_setting_list::const_iterator) const override;
    const velnor::sentence* first_bibliography_sentence() const override { return nullptr; }
    const velnor::sentence* end_bibliography_sentence() const override { return nullptr; }
    unsigned int sentence_number_limit() const override;
    unsigned int paragraph_number_limit() const override;
    velnor::platform_interface& get_platform() const override { return s_platform; }

    velnor::sentence* sentence_at(std::size_t i) const { return s_sentences.at(i); }

private:
    velnor::platform_interface& s_platform;
    velnor::suballocator s_arena;
    std::vector<velnor::sentence*> s_sentences;
    velnor::paragraph_list s_paragraphs;
    velnor::language_setting_list s_settings;
};

// Tag assignments over the tokens of every sentence of a document analysis
// (its first to end tokens, sentences reached by next and alternative
// links): a word's tags from the map, else the default ones; the first is
// the main assignment, the others its alternatives. Numbers in the order
// made.
class tagging_double : public velnor::tagging_interface {
public:
    tagging_double(velnor::platform_interface& platform, const velnor::document_analysis_interface& analysis,
                   const std::map<std::string, std::vector<std::string>>& tags_by_word,
                   const std::vector<std::string>& default_tags = {"Nn"});
    ~tagging_double() override;

    const velnor::tag_assignment* first_tag_assignment(const velnor::sentence* s) const override;
    const velnor::tag_assignment* end_tag_assignment(const velnor::sentence*) const override { return nullptr; }
    unsigned int tag_assignment_number_limit() const override { return s_next_number; }
    bool found(const velnor::tag_assignment&) const override { return true; }
    velnor::platform_interface& get_platform() const override { return s_platform; }

private:
    velnor::platform_interface& s_platform;
    velnor::suballocator s_arena;
    std::map<int, const velnor::tag_assignment*> s_heads;
    unsigned int s_next_number = 0;
};

}  // namespace velnor_test

#endif
