/*
 * Builds the resource files of a small test installation. Text descriptions of acceptors and
 * transducers are compiled with write_fsm_image, the tagger model with write_hmm_model, and
 * configurations with config_markup, and each result is written under a resource name. The
 * constructor writes the language-independent files for both the "std" and "sub" variants. Each
 * add() then writes one language's files, and small_english and small_japanese supply ready-made
 * descriptions for it.
 */
#include "tests/support/plugin/plugin_installation.h"

#include "tests/support/analysis/grouping_support.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/langid_files.h"

#include <algorithm>
#include <map>
#include <set>

namespace plugin_test {

namespace {

using velnor_test::config_encoding;
using velnor_test::config_markup;

// The blank inside multi-word terms: a code below those the writer numbers
// itself.
const char* const blank_label = "{@48}";

// Declares the blank U+0020 as code 48, the code blank_label refers to, and the characters that
// words, abbreviations and punctuation entries use.
const char* const lexicon_header =
    "special *TAGSEP* EOS\n"
    "char U+0020=48\n"
    "alphabet abcdefghijklmnopqrstuvwxyzMD.,'-\n"
    "machine analyzer\n";

// Blanks become the code label and every other byte is kept: "ice cream" becomes "ice{@48}cream".
std::string spelled(const std::string& phrase) {
    std::string out;
    for (char c : phrase)
        out += c == ' ' ? std::string(blank_label) : std::string(1, c);
    return out;
}

// Tags ordered as the kit orders texts: shorter first, then by character.
bool kit_order(const std::string& a, const std::string& b) {
    // "Vb" sorts before "Nn+Pl" by length, and "Nn" before "Vb" by character.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string class_name(std::vector<std::string> tags) {
    // Sorting and removing duplicates make the name independent of tag order: {"Vb", "Nn"} and
    // {"Nn", "Vb", "Nn"} both give "[Nn][Vb]".
    std::sort(tags.begin(), tags.end(), kit_order);
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    std::string name;
    for (const std::string& t : tags)
        name += "[" + t + "]";
    return name;
}

}  // namespace

// An acceptor answering each word with its tags (at least one tag symbol
// is declared, so that an empty lexicon is a valid image).
std::string acceptor_fsm(const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
    // The tag line lists each distinct tag once, in std::set order. With no tags at all, None is
    // declared instead so the line is never empty.
    std::set<std::string> tags;
    for (const auto& e : entries)
        tags.insert(e.second.begin(), e.second.end());
    std::string description = std::string(lexicon_header) + "tag";
    for (const std::string& t : tags)
        description += " " + t;
    description += tags.empty() ? " None\n" : "\n";
    for (const auto& e : entries) {
        // One word line per entry, with its tags in the entry's own order: ("run", {"Vb", "Nn"})
        // gives "word run -> Vb Nn".
        description += "word " + spelled(e.first) + " ->";
        for (const std::string& t : e.second)
            description += " " + t;
        description += "\n";
    }
    return description;
}

std::string tagger_lexicon_fsm(const std::vector<std::pair<std::string, std::vector<std::string>>>& words) {
    return acceptor_fsm(words);
}

std::string phrase_fsm(const std::vector<std::string>& phrases) {
    // answers is a std::map, so entries go out sorted by words and each word appears once.
    std::map<std::string, std::vector<std::string>> answers;
    auto answer = [&](const std::string& words, const char* tag) {
        std::vector<std::string>& tags = answers[words];
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);
    };
    for (const std::string& phrase : phrases) {
        // Each prefix that ends before a blank is answered P and the full phrase C, so "ice cream"
        // gives "ice" -> P and "ice cream" -> C. A prefix shared by several phrases keeps a single
        // P, and a prefix that is itself a phrase gets both tags.
        for (std::size_t at = phrase.find(' '); at != std::string::npos; at = phrase.find(' ', at + 1))
            answer(phrase.substr(0, at), "P");
        answer(phrase, "C");
    }
    return acceptor_fsm({answers.begin(), answers.end()});
}

std::string abbreviation_fsm(const std::vector<std::string>& abbreviations) {
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    for (const std::string& a : abbreviations)
        entries.push_back({a, {"A"}});
    return acceptor_fsm(entries);
}

namespace {

// Transducers write their output beside their input; '#' cannot stand in
// a description (it starts a comment), so it goes as its raw code.
const char* const transducer_header =
    "set NID 36\n"
    "set EPS 40\n"
    "set LIMIT 44\n"
    "set ESC 44\n"
    "set TABLE 48\n"
    "special EOS *TAGSEP*\n"
    "char U+0023=252\n"
    "alphabet abcdefghijklmnopqrstuvwxyz\xc3\xbc'-\n"
    "machine analyzer\n";

// The pairs of one path: the word's characters over the stem's, the
// shorter side padded with empty symbols.
std::string aligned(const std::string& word, const std::string& stem) {
    // Splits UTF-8 into whole characters by counting continuation bytes (10xxxxxx), so a
    // multi-byte letter stays one symbol. '#' becomes its raw code label, {@252}.
    auto characters = [](const std::string& s) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.size();) {
            std::size_t n = 1;
            while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
                ++n;
            out.push_back(s[i] == '#' ? "{@252}" : s.substr(i, n));
            i += n;
        }
        return out;
    };
    const std::vector<std::string> in = characters(word), out = characters(stem);
    std::string pairs;
    // The longer side sets the path length and the shorter side is padded with 0: ("ran", "run")
    // gives " r:r a:u n:n", and ("dogs", "dog") gives " d:d o:o g:g s:0".
    for (std::size_t i = 0; i < in.size() || i < out.size(); ++i)
        pairs += " " + (i < in.size() ? in[i] : "0") + ":" + (i < out.size() ? out[i] : "0");
    return pairs;
}

}  // namespace

std::string stem_fsm(const std::vector<std::pair<std::string, std::string>>& stems) {
    std::string description = transducer_header;
    description += "tag None\n";
    for (const auto& s : stems)
        description += "path" + aligned(s.first, s.second) + " EOS:0\n";
    return description;
}

std::string tagged_stem_fsm(const std::vector<language_description::tagged_stem>& stems) {
    std::set<std::string> tags;
    for (const auto& s : stems)
        tags.insert(s.tag);
    std::string description = transducer_header;
    description += "tag";
    for (const std::string& t : tags)
        description += " " + t;
    description += tags.empty() ? " None\n" : "\n";
    for (const auto& s : stems)
        description += "path" + aligned(s.word, s.stem) + " *TAGSEP*:0 " + s.tag + ":0 EOS:0\n";
    return description;
}

std::string host_phrase_list(const std::vector<std::string>& phrases) {
    return velnor_test::phrase_list(phrases).str();
}

language_description small_english() {
    language_description d;
    d.words = {{"the", {"Dt"}},          {"a", {"Dt"}},
               {"dog", {"Nn"}},          {"dogs", {"Nn+Pl"}},
               {"cat", {"Nn"}},          {"cats", {"Nn+Pl"}},
               {"house", {"Nn"}},        {"garden", {"Nn"}},
               {"run", {"Vb", "Nn"}},    {"runs", {"Vb+3s", "Nn+Pl"}},
               {"sleep", {"Vb", "Nn"}},  {"sleeps", {"Vb+3s", "Nn+Pl"}},
               {"big", {"Jj"}},          {"old", {"Jj"}},
               {"in", {"In"}},           {".", {"Pu"}},
               {",", {"Pu"}}};
    d.abbreviations = {"Mr.", "Dr."};
    d.phrases = {"ice cream"};
    d.words.push_back({"ran", {"Vb"}});
    d.words.push_back({"doghouse", {"Nn"}});
    d.words.push_back({"leaves", {"Nn+Pl", "Vb+3s"}});
    // "doghouse" against "dog#house" is one symbol shorter on the input side. The pairs shift
    // after "g:g", with h facing {@252}, and the last pair is "0:e".
    d.stems = {{"dogs", "dog"}, {"ran", "run"}, {"doghouse", "dog#house"}};
    d.tagged_stems = {{"dogs", "Nn", "dog"},     {"cats", "Nn", "cat"},         {"runs", "Vb", "run"},
                      {"runs", "Nn", "run"},     {"ran", "Vb", "run"},          {"sleeps", "Vb", "sleep"},
                      {"doghouse", "Nn", "dog#house"}, {"xy", "Nn", "x##y"},     {"leaves", "Nn", "leave"},
                      {"leaves", "Nn", "leaf"},  {"leaves", "Vb", "leave"}};
    d.groups = {"Dt Jj Nn => NP", "Dt Nn => NP", "Jj Nn => NP", "Nn Nn => NP", "Dt Jj Jj Nn => NP", "Nn Jj Nn => NP"};
    d.sub_groups = {"Jj Nn => NP", "Nn Nn => NP", "Jj Jj Nn => NP"};

    velnor_test::hmm_model& m = d.model;
    m.tags = {"Nn", "Nn+Pl", "Vb", "Vb+3s", "Dt", "Jj", "In", "Pu"};
    auto index = [&](const std::string& tag) {
        return static_cast<std::size_t>(std::find(m.tags.begin(), m.tags.end(), tag) - m.tags.begin());
    };
    const std::size_t n = m.tags.size();
    // Every tag starts at -4 except determiners at -1 and plural nouns at -2.
    m.initial.assign(n, -4);
    m.initial[index("Dt")] = -1;
    m.initial[index("Nn+Pl")] = -2;
    // Into tag t from tag u; what follows what in a plain English sentence
    // scores -1, anything else -6.
    const std::map<std::string, std::vector<std::string>> follows = {
        {"Nn", {"Dt", "Jj", "In", "Nn"}},   {"Nn+Pl", {"Dt", "Jj", "In", "Nn", "Pu"}},
        {"Vb", {"Nn+Pl", "Pu"}},            {"Vb+3s", {"Nn"}},
        {"Dt", {"Vb", "Vb+3s", "In", "Pu"}}, {"Jj", {"Dt", "Vb", "Vb+3s"}},
        {"In", {"Vb", "Vb+3s", "Nn", "Nn+Pl"}}, {"Pu", {"Nn", "Nn+Pl", "Vb", "Vb+3s"}}};
    // Every pair starts at -6. For each tag t, the tags listed as its predecessors get -1 in
    // transitions[t][u], so transitions["Vb"]["Nn+Pl"] becomes -1.
    m.transitions.assign(n, std::vector<std::int32_t>(n, -6));
    for (const auto& f : follows)
        for (const std::string& from : f.second)
            m.transitions[index(f.first)][index(from)] = -1;
    // Class 0 serves the words that neither lexicon knows: they are nouns.
    std::vector<std::string> classes = {"[Nn]"};
    // One class per distinct tag set in the lexicon after [Nn]. "dog" reuses [Nn], while "run"
    // adds "[Nn][Vb]".
    for (const auto& w : d.words)
        if (std::find(classes.begin(), classes.end(), class_name(w.second)) == classes.end())
            classes.push_back(class_name(w.second));
    for (const std::string& c : classes) {
        velnor_test::hmm_class cls;
        cls.name = c;
        // Each bracketed tag in the name becomes an emission scoring -1, so "[Nn][Vb]" yields Nn
        // and Vb.
        for (std::size_t at = 0; (at = c.find('[', at)) != std::string::npos; ++at)
            cls.emissions.push_back({c.substr(at + 1, c.find(']', at) - at - 1), -1});
        m.classes.push_back(cls);
    }
    return d;
}

japanese_description small_japanese() {
    japanese_description d;
    cjk_test::cjk_resources& r = d.resources;
    r.dictionary = {r.word("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "Nn+G"), r.word("\xe3\x82\x92", "Case+G"),
                    r.word("\xe5\x88\x86\xe6\x9e\x90", "Verb+Act", 100, "\xe5\x88\x86\xe6\x9e\x90\xe3\x81\x99\xe3\x82\x8b"),
                    r.word("\xe6\x96\x87\xe6\xb3\x95", "Nn+G")};
    r.bunsetu = {{{"Nn+G", "Case+G", "Verb+Act", "EOS"}, {"|", "|", "|", ""}},
                 {{"Nn+G", "Nn+G", "Case+G", "Verb+Act", "EOS"}, {"|", "|", "|", "|", ""}}};
    d.groups = {"Nn Nn => NP"};
    d.sub_groups = {"Nn Nn => NP"};
    return d;
}

installation::installation() : s_root(s_tree.root()) {
    // A file holding only a comment, built once and reused for every configuration below that has
    // no content of its own.
    const std::string empty = config_markup().comment("defaults").bytes(config_encoding::cp_1252);
    for (const char* variant : {"std", "sub"}) {
        const std::string v = variant;
        velnor_test::langid_settings settings;
        // The (encoding, languages) pairs are written to the file in this order.
        settings.encodings_languages = {{"utf_8", {"english", "japanese"}},
                                        {"cp_1252", {"english"}},
                                        {"shift_jis", {"japanese"}},
                                        {"euc_jp", {"japanese"}}};
        write(v + ".langid-config",
              velnor_test::langid_config_file(settings).bytes(config_encoding::utf_8_declared));
        write(v + ".language-encoding-config", empty);
        write(v + ".plaintext-config", empty);
        write(v + ".html-config", empty);
        write(v + ".wordseg-config", empty);
        write(v + ".unsupported-config", empty);
        write(v + ".analysis-markup-config", empty);
        // The list-item resource is an abbreviation acceptor with no entries, whose tag line
        // declares None.
        write(v + ".list-item", lexicon_test::write_fsm_image(abbreviation_fsm({})).data());
        // Identification weights: only their presence matters, since every
        // request names its language and encoding.
        for (const char* language : {"english", "japanese"})
            write(std::string(language) + "-" + v + ".frequency-file",
                  velnor_test::frequency_file_markup({0.6, 0.3, 0.1}, {0.0}, {{"e", 0.5}, {"th", 0.2}})
                      .bytes(config_encoding::utf_8_declared));
    }
}

void installation::add(const language_description& d) {
    const std::string& l = d.language;
    const std::string language_config =
        velnor_test::word_lists({{"sentence-ending-punct", d.sentence_ending}}).bytes(config_encoding::utf_8_declared);
    for (const char* variant : {"std", "sub"}) {
        const std::string prefix = l + "-" + variant + ".";
        write(prefix + "analysis-language-config", language_config);
        write(prefix + "segmenter", lexicon_test::write_fsm_image(velnor_test::segmenter_fsm("")).data());
        write(prefix + "abbrev", lexicon_test::write_fsm_image(abbreviation_fsm(d.abbreviations)).data());
        write(prefix + "multiword", lexicon_test::write_fsm_image(phrase_fsm(d.phrases)).data());
        write(prefix + "tagger-lexicon", lexicon_test::write_fsm_image(tagger_lexicon_fsm(d.words)).data());
        // The guesser is built from an empty lexicon, so its image declares only the None tag.
        write(prefix + "tagger-guesser", lexicon_test::write_fsm_image(tagger_lexicon_fsm({})).data());
        write(prefix + "hmm", velnor_test::write_hmm_model(d.model));
        write(prefix + "stemmer", lexicon_test::write_fsm_image(stem_fsm(d.stems)).data());
        write(prefix + "grouper",
              lexicon_test::write_fsm_image(velnor_test::acceptor_grouper(variant == std::string("std") ? d.groups
                                                                                                       : d.sub_groups))
                  .data());
        write(prefix + "tagged-stemmer", lexicon_test::write_fsm_image(tagged_stem_fsm(d.tagged_stems)).data());
    }
}

void installation::add(const japanese_description& d) {
    // The CJK helper writes the Japanese resources into the same tree, and only the two groupers
    // are added here.
    cjk_test::write_resources(s_tree, d.resources);
    const std::string& l = d.resources.language;
    write(l + "-std.grouper", lexicon_test::write_fsm_image(velnor_test::acceptor_grouper(d.groups)).data());
    write(l + "-sub.grouper", lexicon_test::write_fsm_image(velnor_test::acceptor_grouper(d.sub_groups)).data());
}

}  // namespace plugin_test
