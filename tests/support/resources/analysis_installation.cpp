/*
 * Builds an English analysis installation inside a scratch resource tree. Small finite-state
 * images and a tagger model are compiled from textual descriptions. Each file is placed at the
 * path the kit's file accessor derives from a resource spec under the variant's configuration. The
 * constructor writes the default variant plus the language-level "english-pq.config". add_variant
 * writes a further variant that differs only in grouper and stem lexicon. write and remove edit
 * single files afterwards.
 */
#include "tests/support/resources/analysis_installation.h"

#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "tests/support/analysis/grouping_support.h"
#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/langid_files.h"
#include "tests/support/intake/configured_html.h"
#include "tests/support/intake/langid_resources.h"
#include "tests/support/resources/normaliser_lexicon.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace velnor_test {

namespace {

// The header of the transducers below: NID and EPS let a path pair sides
// of different lengths. The alphabet is the letters of their words (a
// wider one runs out of symbol codes).
const char* const transducer_header =
    "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 48\nspecial EOS *TAGSEP*\n"
    "alphabet abcdeghknoprstBENORUV\ntag Dt Nn Vb\nmachine analyzer\n";

// Compiles a textual description in the lexicon writer's syntax into the bytes of an image.
std::string image(const std::string& description) { return lexicon_test::write_fsm_image(description).data(); }

// Puts a blank before every character, so "cat" becomes " c a t", the symbol-by-symbol form a
// "path" line expects.
std::string spaced(const std::string& word) {
    std::string out;
    for (char c : word)
        out += std::string(" ") + c;
    return out;
}

// Word -> word<Tag>.
std::string tagger_lexicon() {
    const std::vector<std::pair<std::string, std::string>> words = {
        {"the", "Dt"}, {"dogs", "Nn"}, {"cat", "Nn"}, {"park", "Nn"}, {"barked", "Vb"}, {"ran", "Vb"}};
    std::string d = transducer_header;
    for (const auto& w : words)
        d += "path" + spaced(w.first) + " 0:*TAGSEP* EOS:" + w.second + "\n";
    return image(d);
}

// word<Tag> -> retag.
std::string remapper() {
    const std::vector<std::vector<std::string>> keys = {{"dogs", "Nn", "NOUN"}, {"barked", "Vb", "VERB"}};
    std::string d = transducer_header;
    for (const auto& k : keys) {
        d += "path";
        const std::string& in = k[0];
        const std::string& out = k[2];
        // Input and output are paired character by character, and the shorter side is padded with
        // 0. Equal characters are written once, others as a:b. "dogs"/"NOUN" gives d:N o:O g:U
        // s:N; "barked"/"VERB" ends with e:0 d:0. This is why the header's alphabet holds B, E, N,
        // O, R, U and V.
        for (std::size_t i = 0; i < in.size() || i < out.size(); ++i) {
            const std::string a = i < in.size() ? std::string(1, in[i]) : "0";
            const std::string b = i < out.size() ? std::string(1, out[i]) : "0";
            d += " " + (a == b ? a : a + ":" + b);
        }
        // The separator, the tag and EOS are read but emit nothing, so the key word<Tag> maps to
        // the retagged word alone.
        d += " *TAGSEP*:0 " + k[1] + ":0 EOS:0\n";
    }
    return image(d);
}

// A header with no paths gives an image in which no word has an entry.
std::string empty_transducer() { return image(transducer_header); }

hmm_model tagger_model() {
    hmm_model m;
    m.tags = {"Dt", "Nn", "Vb"};
    m.initial = {-1, -2, -3};
    // Row t: moves into t from Dt, Nn, Vb.
    m.transitions = {{-9, -2, -1}, {-1, -3, -2}, {-5, -1, -4}};
    // Each class stands for a single tag. Class 0, [Dt], is the one the model gives a word that no
    // lexicon knows.
    m.classes = {{"[Dt]", {{"Dt", -1}}}, {"[Nn]", {{"Nn", -1}}}, {"[Vb]", {{"Vb", -1}}}};
    return m;
}

}  // namespace

analysis_installation::analysis_installation(const std::string& variant) {
    // The default variant's grouper joins a determiner and a noun into NP, and its stems map three
    // inflected words to their base forms.
    write_variant(variant, acceptor_grouper({"Dt Nn => NP"}),
                  normaliser_lexicon({{"dogs", "dog"}, {"barked", "bark"}, {"ran", "run"}}));
    // This file is written once per installation, not once per variant, so add_variant leaves it
    // untouched.
    write("english-pq.config", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<pq/>\n");
}

void analysis_installation::add_variant(const std::string& variant, const std::string& group_type) {
    // A test can tell which variant's files were read from the group type it gets for "Nn Vb" and
    // from whether "dogs" stems to "hound".
    write_variant(variant, acceptor_grouper({"Nn Vb => " + group_type}), normaliser_lexicon({{"dogs", "hound"}}));
}

void analysis_installation::write(const std::string& name, const std::string& bytes) { s_tree.write(name, bytes); }

// The result of std::remove is not checked, so removing a file that is absent is silently ignored.
void analysis_installation::remove(const std::string& name) { std::remove((root() + "/" + name).c_str()); }

void analysis_installation::write_variant(const std::string& variant, const std::string& grouper,
                                          const std::string& stems) {
    // The variant-named configuration supplies each resource's spec. The accessor rooted at the
    // tree turns a spec and language into the full path the kit would open.
    velnor::file_configuration c(variant.c_str());
    velnor::file_accessor names(s_tree.root().c_str());
    auto put = [&](const velnor::resource_spec_interface& spec, const char* language, const std::string& bytes) {
        const std::string path = names.get_spec_identification(spec, language, nullptr);
        // The accessor's path begins with the root, so the root and the slash after it are cut off
        // to get the name the tree writes under.
        s_tree.write(path.substr(root().size() + 1), bytes);
    };
    auto put_lexicon = [&](const velnor::lexicon_spec& spec, const char* language, const std::string& bytes) {
        put(spec.get_simple_spec(), language, bytes);
    };
    const config_encoding utf8 = config_encoding::utf_8_declared;

    // Intake.
    put_lexicon(c.list_item(), "english", image("special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n"));
    put(c.plain_text_config(), "english", config_markup().bytes(utf8));
    put(c.html_config(), "english", config_markup().bytes(utf8));
    // This is the only file of the variant encoded as cp_1252; the others are declared utf-8.
    put(c.language_encoding_config(), "english", standard_names_file().bytes(config_encoding::cp_1252));
    langid_settings settings;
    settings.detection_buffer_size = "100";
    settings.encodings_languages = {{"cp_1252", {"english", "french"}}, {"utf_8", {"english", "french"}}};
    put(c.lang_id_config(), "english", langid_config_file(settings).bytes(utf8));
    // English knows the e with acute accent, so that a UTF-8 text with it
    // reads best as UTF-8.
    std::map<std::string, frequency_description> languages = english_and_french();
    languages["english"].scores.push_back({"\xc3\xa9", 0.5});
    // Each language gets its own frequency file, because the language passed to put picks the
    // path.
    for (const auto& l : languages)
        put(c.frequency_file_config(), l.first.c_str(),
            frequency_file_markup(l.second.lambda_values, l.second.alpha_values, l.second.scores).bytes(utf8));

    // Word segmentation and document analysis.
    put_lexicon(c.segmenter(), "english", image(segmenter_fsm("")));
    // The abbreviation and multi-word lexicons are empty, so no abbreviation or multi-word term is
    // recognised.
    put_lexicon(c.abbrev(), "english", empty_transducer());
    put_lexicon(c.multiword(), "english", empty_transducer());
    put(c.word_seg_config(), "english", config_markup().bytes(utf8));
    put(c.analysis_markup_config(), "english", config_markup().bytes(utf8));
    put(c.analysis_language_config(), "english",
        word_lists({{"sentence-ending-punct", {".", "!", "?"}}}).bytes(utf8));

    // Tagging, retagging, stemming, grouping.
    put(c.hmm(), "english", write_hmm_model(tagger_model()));
    put_lexicon(c.tagger_lexicon(), "english", tagger_lexicon());
    // The guessers are empty, so a word missing from the lexicon falls back to the model's class
    // 0.
    put_lexicon(c.tagger_guesser(), "english", empty_transducer());
    put_lexicon(c.remapper(), "english", remapper());
    put_lexicon(c.remapper_guesser(), "english", empty_transducer());
    // The stem lexicon arrives as finished image bytes, while the grouper arrives as pattern text
    // and is compiled here.
    put_lexicon(c.stemmer(), "english", stems);
    put_lexicon(c.grouper(), "english", image(grouper));
}

}  // namespace velnor_test
