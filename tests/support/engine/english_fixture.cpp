/*
 * Writes the English "pq" installation and its groupers into a directory. Every file goes through
 * engine_config_files. write_english_installation first writes the kit's transducers and markup
 * configurations, then the engine's configurations. Next come five groupers built by write_grouper
 * from one shared word list, then their category, aliasing and normaliser configurations, a date
 * normaliser lexicon, and the name catalog compiled from english_catalog_source(). write_grouper
 * derives a grouper's tagger lexicon, guesser, tagger model, grammar and configuration from a
 * grouper_source. image() turns a writer description into the bytes that get written.
 */
#include "tests/support/engine/english_fixture.h"

#include "tests/support/analysis/grouping_support.h"
#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/resources/engine_config_files.h"
#include "tests/support/resources/name_catalog_writer.h"
#include "tests/support/resources/normaliser_lexicon.h"

#include <algorithm>
#include <set>

namespace velnor_test {

// Every word of this sentence appears in the word list that write_english_installation tags, so
// each grouper's lexicon knows all of them.
const char* const english_document =
    "Mr John Smith met IBM in Boston on 12/25/2011. Smith left Acme Widgets. The deal closed.";

std::string english_catalog_source() {
    return "language english\n"
           "case-sensitive no\n"
           "International Business Machines|IBM|COMPANY|ORG|no\n"
           "Boston|Boston|CITY|PLACE|no\n"
           "Acme Widgets|Acme Widgets|COMPANY|ORG|no\n";
}

namespace {

std::string image(const std::string& description) {
    // The string is built from the byte range, so the image is copied whole, zero bytes included.
    const lexicon_test::fsm_image made = lexicon_test::write_fsm_image(description);
    return std::string(made.bytes.begin(), made.bytes.end());
}

}  // namespace

void write_english_installation(const std::string& directory) {
    engine_config_files files(directory);
    // The kit's files of the "pq" variant.
    const std::string nothing = image(segmenter_fsm(""));
    files.write_bytes("english-pq.segmenter", nothing);
    files.write_bytes("english-pq.abbrev", nothing);
    files.write_bytes("english-pq.multiword", nothing);
    // The list-item file and the markup configurations carry no language prefix; only the
    // language-specific files begin with "english-".
    files.write_bytes("pq.list-item", nothing);
    files.write("pq.wordseg-config", config_markup());
    files.write("pq.plaintext-config", config_markup());
    files.write("pq.analysis-markup-config", config_markup());
    // The relevance configuration below gets the same three sentence-ending marks.
    files.write("english-pq.analysis-language-config", word_lists({{"sentence-ending-punct", {".", "!", "?"}}}));
    // The engine's files.
    files.relevance({{}, {}, {".", "!", "?"}, {}, {}, {}});
    files.name_catalog();
    files.language_encoding({{{"english", {"en"}}}, {{"utf_8", {"utf-8"}}, {"cp_1252", {"windows-1252"}}}});
    // Groupers: person (a title and two names), title (as the person's
    // position), propmisc (one or two names), date, noun (a determiner and
    // a noun); every word of the document tagged in each.
    const std::vector<std::pair<std::string, std::vector<std::string>>> words = {
        {"Mr", {"Tt"}},         {"John", {"Np"}},   {"Smith", {"Np"}}, {"met", {"Vb"}},
        {"IBM", {"Np"}},        {"in", {"In"}},     {"Boston", {"Np"}}, {"on", {"In"}},
        {"12/25/2011", {"Cd"}}, {"left", {"Vb"}},   {"Acme", {"Np"}},   {"Widgets", {"Np"}},
        {"The", {"Dt"}},        {"the", {"Dt"}},    {"deal", {"Nn"}},   {"closed", {"Vb"}},
        {".", {"Pu"}}};
    // Each grouper gets the whole tagged word list and differs only in its patterns; "Tt Np Np =>
    // PERSON" matches "Mr John Smith".
    write_grouper(directory, {"person", words, {"Tt Np Np => PERSON"}});
    write_grouper(directory, {"title", words, {"Tt => PERSON_POS"}});
    write_grouper(directory, {"propmisc", words, {"Np Np => PROP_MISC", "Np => PROP_MISC"}});
    write_grouper(directory, {"date", words, {"Cd => DATE"}});
    write_grouper(directory, {"noun", words, {"Dt Nn => NOUN_GROUP"}});
    category_description categories;
    // The PERSON category draws on two groupers, "person" and "title"; each other category draws
    // on one grouper of its own.
    categories.lists = {{"PERSON", "", {grouper_item("person", true), grouper_item("title")}},
                        {"PROP_MISC", "", {grouper_item("propmisc")}},
                        {"DATE", "", {grouper_item("date")}},
                        {"NOUN_GROUP", "", {grouper_item("noun")}}};
    files.categories("english", categories);
    files.aliasing("english", {{{"title", {alias_item("MR")}}}});
    files.normaliser("english", {{{"PERSON", "", {}}, {"DATE", "", {{"date"}}}}});
    // This lexicon's only entry is "Christmas" (normalised to "12/25"), so the document's
    // "12/25/2011" finds no entry in it.
    files.write_bytes("english-pq-date-nr.stemmer", normaliser_lexicon({{"Christmas", "12/25"}}));
    // The catalog is parsed from the same source text that english_catalog_source() returns and
    // then compiled.
    files.write_bytes("english.nc", write_name_catalog(parse_catalog_source(english_catalog_source())));
}

namespace {

// The kit's text order: shorter names first.
bool text_order(const std::string& a, const std::string& b) {
    // Orders by length first, then by name: "Np" before "Tt", and "Vb" before "Vbz".
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

void write_grouper(const std::string& directory, const grouper_source& g, const std::string& language) {
    engine_config_files files(directory);
    // For id "person" in English the stem is "english-pq-person.".
    const std::string stem = language + "-pq-" + g.id + ".";
    std::vector<std::string> tags;
    std::set<std::string> alphabet;
    std::set<std::string> classes;
    // Tags are collected in first-seen order, which fixes their order in the lexicon, the guesser
    // and the model. Characters and class names are collected in sets.
    for (const auto& w : g.words) {
        for (const std::string& t : w.second)
            if (std::find(tags.begin(), tags.end(), t) == tags.end())
                tags.push_back(t);
        for (const char32_t c : characters_of(w.first)) {
            std::string u;
            u += static_cast<char>(c);  // the fixture's words are ASCII
            alphabet.insert(u);
        }
        std::vector<std::string> sorted = w.second;
        // Sorting makes the same tag set yield one class name whatever order the tags were listed
        // in: {"Vb", "Nn"} and {"Nn", "Vb"} both give "[Nn][Vb]".
        std::sort(sorted.begin(), sorted.end(), text_order);
        std::string name;
        for (const std::string& t : sorted)
            name += "[" + t + "]";
        classes.insert(name);
    }
    std::string lexicon = "special *TAGSEP* EOS\nalphabet ";
    for (const std::string& c : alphabet)
        lexicon += c;
    lexicon += "\ntag";
    for (const std::string& t : tags)
        lexicon += " " + t;
    lexicon += "\nmachine analyzer\n";
    for (const auto& w : g.words) {
        lexicon += "word " + w.first + " ->";
        for (const std::string& t : w.second)
            lexicon += " " + t;
        lexicon += "\n";
    }
    files.write_bytes(stem + "tagger-lexicon", image(lexicon));
    // The guesser declares the tags but lists no words.
    std::string guesser = "special *TAGSEP* EOS\nalphabet a\ntag";
    for (const std::string& t : tags)
        guesser += " " + t;
    files.write_bytes(stem + "tagger-guesser", image(guesser + "\nmachine analyzer\n"));
    hmm_model m;
    m.tags = tags;
    // Every initial and transition score is the same, -10, so the model prefers no tag over
    // another.
    for (std::size_t t = 0; t < tags.size(); ++t) {
        m.initial.push_back(-10);
        m.transitions.push_back(std::vector<std::int32_t>(tags.size(), -10));
    }
    for (const std::string& name : classes) {
        hmm_class c;
        c.name = name;
        // Splits a class name back into its tags. For "[Nn][Vb]" the loop reads "Nn" at 1, jumps
        // to 5, reads "Vb", and stops at 9.
        for (std::size_t at = 1; at < name.size();) {
            const std::size_t end = name.find(']', at);
            c.emissions.push_back({name.substr(at, end - at), -10});
            at = end + 2;
        }
        m.classes.push_back(c);
    }
    files.write_bytes(stem + "hmm", write_hmm_model(m));
    files.write_bytes(stem + "grouper", image(acceptor_grouper(g.patterns)));
    // The configuration name has no language: "pq-person.config".
    files.write("pq-" + g.id + ".config", config_markup());
}

}  // namespace velnor_test
