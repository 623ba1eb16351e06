/*
 * Builds the shared English fixture: in-memory resources with the abbreviation list, a tagger
 * lexicon and seeded model, stem and stem-tag lexicons, and the paragraphs fed into one segment
 * builder. word_tags links these parts: the lexicon's analyses, the model's classes and the tagged
 * stems all come from it, so each word's tag set is also a model class. english() keeps the
 * fixture in a function-local static, so the first caller pays for building it.
 */
#include "bench/english_segment.h"

#include "bench/english_text.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace termkit_bench {

namespace {

const unsigned tag_count = 50;

std::string tag_name(unsigned t) { return "T" + std::to_string(t); }

// The kit's text order: shorter names first.
bool text_order(const std::string& a, const std::string& b) {
    // Length decides first, then text: "T9" sorts before "T10", and "T10" before "T12".
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

velnor_test::hmm_model tagger_model() {
    velnor_test::hmm_model m;
    // One fixed-seed generator draws every score, from -1 to -2000, in a fixed order (initial,
    // transitions, emissions). Adding a tag or class shifts all later scores, and a duplicate tag
    // set returns before it draws any.
    std::uint32_t state = 12345;
    auto score = [&state] {
        state = state * 1103515245u + 12345u;
        return -static_cast<std::int32_t>(1 + (state >> 16) % 2000);
    };
    for (unsigned t = 0; t < tag_count; ++t) {
        m.tags.push_back(tag_name(t));
        m.initial.push_back(score());
        std::vector<std::int32_t> row;
        for (unsigned u = 0; u < tag_count; ++u)
            row.push_back(score());
        m.transitions.push_back(row);
    }
    std::set<std::string> made;
    auto add_class = [&](std::vector<std::string> tags) {
        std::sort(tags.begin(), tags.end(), text_order);
        std::string name;
        for (const std::string& t : tags)
            name += "[" + t + "]";
        if (!made.insert(name).second)
            return;
        velnor_test::hmm_class c;
        c.name = name;
        for (const std::string& t : tags)
            c.emissions.push_back({t, score()});
        m.classes.push_back(c);
    };
    add_class({tag_name(0)});
    for (unsigned long i = 0; i < english_words().size(); ++i)
        add_class(word_tags(i));
    return m;
}

}  // namespace

std::vector<std::string> word_tags(unsigned long i) {
    std::vector<std::string> tags;
    // 10 to 20 consecutive tags starting at 7i mod 50: i = 7 gives 17 tags, T49, T0, T1 ... T15.
    // There are fewer than 50, so no tag repeats within a word.
    const unsigned long n = 10 + i % 11;
    for (unsigned long k = 0; k < n; ++k)
        tags.push_back(tag_name(static_cast<unsigned>((i * 7 + k) % tag_count)));
    return tags;
}

english_segment::english_segment() {
    resources.word_segmentation_defaults();
    resources.document_analysis_defaults();
    resources.put_dictionary("abbrev", velnor_test::abbreviation_list(english_abbreviations()));
    velnor_test::config_markup unsupported;
    unsupported.open("tokenize-whitespace").list("english").item("true").close().close();
    unsupported.open("tokenize-punctuation").list("english").item("true").close().close();
    unsupported.open("tokenize-ngram-order").list("english").item("3").close().close();
    resources.put_config("unsupported_config", unsupported);
    std::vector<std::pair<std::string, std::string>> analyses;
    for (unsigned long i = 0; i < english_words().size(); ++i)
        for (const std::string& tag : word_tags(i))
            analyses.push_back({english_words()[i], english_words()[i] + "[" + tag + "]"});
    resources.put_dictionary("tagger_lexicon", velnor_test::analysis_list(analyses));
    resources.put_dictionary("tagger_guesser", velnor_test::analysis_list({}));
    resources.put_hmm(tagger_model());
    // Stems: every common word has one; with its tags, the first half of
    // them have one each (a stem per tag), so that tagged stemming meets
    // known and unknown pairs.
    std::vector<std::pair<std::string, std::string>> stems, tagged_stems;
    for (unsigned long i = 0; i < english_words().size(); ++i) {
        const std::string& w = english_words()[i];
        // The stem drops the last letter of words longer than three letters: "people" gives
        // "peopl", while "the" stays as it is.
        const std::string stem = w.size() > 3 ? w.substr(0, w.size() - 1) : w;
        stems.push_back({w, stem});
        const std::vector<std::string> tags = word_tags(i);
        // Only the first half of the tags: even k maps to the stem, odd k to the word. So "that"
        // (i = 7) gets that[T49] to "tha" and that[T0] to "that", 8 pairs in all.
        for (std::size_t k = 0; k < tags.size() / 2; ++k)
            tagged_stems.push_back({w + "[" + tags[k] + "]", k % 2 ? w : stem});
    }
    resources.put_dictionary("stemmer", velnor_test::stem_list(stems));
    resources.put_dictionary("tagged_stemmer", velnor_test::tag_stem_list(tagged_stems));
    builder.reset(new velnor_test::segment_builder(resources.platform()));
    for (const std::string& p : english_paragraphs()) {
        // The second argument is the paragraph's start offset, and each paragraph adds one for the
        // line break after it.
        builder->text(p, static_cast<long>(characters));
        characters += p.size() + 1;
    }
    builder->language("english");
    builder->get();
}

english_segment& english() {
    static english_segment s;
    return s;
}

}  // namespace termkit_bench
