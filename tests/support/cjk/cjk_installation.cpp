/*
 * Builds a full set of CJK analyser resource files in a resource tree, plus a platform that reads
 * them, for tests. cjk_resources describes the grammar, matrix, connections, conjugations,
 * dictionary and transducers. Tag numbers come from walking the grammar depth-first after the root
 * entry BOS/EOS. write_resources writes one description as files named language-variant.type.
 * cjk_installation writes them, then builds an accessor, a platform and a configuration over the
 * tree. witness_pools records the pooled lexicon objects the platform hands out, and
 * pools_available later checks that taking each again returns the same object.
 */
#include "tests/support/cjk/cjk_installation.h"

#include "kit/cjk/cjk_install.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/platform/config_markup.h"


namespace cjk_test {

namespace {

// Depth-first, as the tag table numbers classes after the root.
void number(const std::vector<pos_class>& classes, std::vector<std::string>& names) {
    // The trailing '%' and anything from '/' on are stripped, so "Nn+Kata%" is numbered as
    // "Nn+Kata" and "Case/C" as "Case".
    for (const pos_class& c : classes) {
        std::string name = c.name;
        if (!name.empty() && name.back() == '%')
            name.pop_back();
        const std::string::size_type slash = name.find('/');
        if (slash != std::string::npos)
            name.erase(slash);
        names.push_back(name);
        // Sub-classes follow their parent before the next sibling: Noun{Nn+G, Nn+Kata} then Punct
        // gives Noun, Nn+G, Nn+Kata, Punct.
        number(c.sub, names);
    }
}

}  // namespace

std::vector<std::string> cjk_resources::tag_names() const {
    // Index 0 is BOS/EOS, so the first grammar class gets tag 1.
    std::vector<std::string> names{"BOS/EOS"};
    number(grammar, names);
    return names;
}

int cjk_resources::tag(const std::string& name) const {
    // The whole list is rebuilt on each lookup; -1 means the name is no class.
    const std::vector<std::string> names = tag_names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

int cjk_resources::tag_count() const { return static_cast<int>(tag_names().size()); }

pat_entry cjk_resources::word(const std::string& key, const std::string& t, int weight,
                              const std::string& base) const {
    pat_entry e;
    e.key = key;
    // One tag serves as both part of speech and connection row. An unknown name gives -1 in both.
    e.pos = tag(t);
    e.connection = tag(t);
    e.weight = weight;
    e.base = base;
    return e;
}

void cjk_resources::generic_connections() {
    connections.clear();
    // One full entry at state 0, column 0 per tag, so every tag has a connection.
    for (int i = 0; i < tag_count(); ++i)
        connections.push_back(full_entry(0, 0, i));
}

cjk_resources small_resources(const std::string& language) {
    cjk_resources r;
    r.language = language;
    r.grammar = {
        {"Noun", {{"Nn+G", {}}, {"Nn+Kata", {}}, {"Nn-Ascii", {}}, {"Nn+Unk", {}}, {"Nn+U", {}}}},
        {"Punct", {{"Punct+Space", {}}}},
        {"Case", {{"Case+G", {}}}},
        {"Verb", {{"Verb+Act", {}}}},
        {"Num", {}},
    };
    // A single cell with next 0 and cost 1.
    r.matrix = {{0, 1}};
    // Must come after the grammar is set, because tag_count reads it. Here that is 14 names
    // counting BOS/EOS, so 14 connection entries.
    r.generic_connections();
    r.conjugations = {{"V5",
                       {{"STEMFORM", "u", "", "", false, false},
                        {"NEG", "anai", "", "", false, false},
                        {"POLITE", "imasu", "", "", false, false},
                        {"TE", "ite", "", "", false, false}}}};
    return r;
}

std::string file_name(const cjk_resources& r, const std::string& type) {
    return r.language + "-" + r.variant + "." + type;
}

void write_resources(velnor_test::resource_tree& tree, const cjk_resources& r) {
    tree.write(file_name(r, "grammar"), grammar_file(r.grammar));
    tree.write(file_name(r, "matrix"), matrix_file(r.matrix_rows, r.matrix_columns, r.matrix));
    tree.write(file_name(r, "matrix-table"), connection_file(r.connections));
    tree.write(file_name(r, "cforms"), conjugation_file(r.conjugations, r.language.c_str()));
    const pat_files pat = write_pat(r.dictionary);
    tree.write(file_name(r, "pat"), pat.text);
    tree.write(file_name(r, "index"), pat.index);
    std::vector<std::string> known = r.tag_names();
    // EOS is added to the names the transducers may use, beside the combined BOS/EOS entry.
    known.push_back("EOS");
    tree.write(file_name(r, "bunsetu"), marking_transducer(r.bunsetu, known));
    tree.write(file_name(r, "tagger"), marking_transducer(r.tagger, known));
    tree.write(file_name(r, "stemmer"), marking_transducer(r.stemmer, known));
    tree.write(file_name(r, "tagged-stemmer"), marking_transducer(r.tagged_stemmer, known));
    velnor_test::config_markup wordseg;
    wordseg.open("segment-whitespace").item(r.segment_whitespace ? "true" : "false").close();
    wordseg.open("segment-hiragana-on-newline").item(r.segment_hiragana_on_newline ? "true" : "false").close();
    // These two config files are named by variant alone, without the language, and the markup
    // config is written with no content.
    tree.write(r.variant + ".wordseg-config", wordseg.bytes(velnor_test::config_encoding::utf_8_declared));
    tree.write(r.variant + ".analysis-markup-config",
               velnor_test::config_markup().bytes(velnor_test::config_encoding::utf_8_declared));
    tree.write(file_name(r, "analysis-language-config"),
               velnor_test::word_lists({{"sentence-ending-punct", r.sentence_ending_punct}})
                   .bytes(velnor_test::config_encoding::utf_8_declared));
    // Extra files get the same language-variant prefix, with their own type.
    for (const auto& f : r.files)
        tree.write(file_name(r, f.first), f.second);
}

cjk_installation::cjk_installation(const cjk_resources& resources, velnor::platform_threading_option option)
    : s_resources(resources) {
    // The analyser is installed and the files written before anything reads them. The platform is
    // built on the accessor, so the accessor must exist first.
    velnor::install_cjk_analyser();
    write_resources(s_tree, s_resources);
    s_accessor.reset(new velnor::file_accessor(s_tree.root().c_str()));
    s_platform.reset(new velnor::platform_implementation(s_memory, *s_accessor, option));
    s_configuration.reset(new velnor::file_configuration(s_resources.variant.c_str()));
}

struct cjk_installation::witnessed {
    // Exactly one of the two spec pointers is set, which tells pools_available which getter to
    // call again.
    const velnor::lexicon_spec* lexicon_spec;      // a CJK lexicon, or
    const velnor::resource_spec_interface* spec;  // a transducer
    const void* object;
};

void cjk_installation::witness_pools() {
    const velnor::file_configuration& c = *s_configuration;
    velnor::platform_implementation& p = *s_platform;
    const char* language = s_resources.language.c_str();
    s_witnessed.clear();
    // Takes each lexicon and releases it at once, keeping only its address, so nothing stays taken
    // after the call.
    for (const velnor::lexicon_spec* spec : {&c.segmenter(), &c.stemmer(), &c.tagger_lexicon()}) {
        velnor::cha_lexicon& l = p.get_cha_lexicon(c, *spec, language, nullptr);
        p.release_cha_lexicon(l);
        s_witnessed.push_back(witnessed{spec, nullptr, &l});
    }
    for (const velnor::resource_spec_interface* spec :
         {&c.cj_bunsetu_spec(), &c.cj_tagger_spec(), &c.cj_stemmer_spec(), &c.cj_tagged_stemmer_spec()}) {
        velnor::fsm_lexicon& f = p.get_fsm_lexicon(*spec, language, nullptr);
        p.release_fsm_lexicon(f, *spec, language, nullptr);
        s_witnessed.push_back(witnessed{nullptr, spec, &f});
    }
}

::testing::AssertionResult cjk_installation::pools_available() {
    const velnor::file_configuration& c = *s_configuration;
    velnor::platform_implementation& p = *s_platform;
    const char* language = s_resources.language.c_str();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (std::size_t i = 0; i < s_witnessed.size(); ++i) {
        const witnessed& w = s_witnessed[i];
        const void* now;
        if (w.lexicon_spec) {
            velnor::cha_lexicon& l = p.get_cha_lexicon(c, *w.lexicon_spec, language, nullptr);
            p.release_cha_lexicon(l);
            now = &l;
        } else {
            velnor::fsm_lexicon& f = p.get_fsm_lexicon(*w.spec, language, nullptr);
            p.release_fsm_lexicon(f, *w.spec, language, nullptr);
            now = &f;
        }
        // A different address means the pool handed out another object, counted here as the
        // recorded one still being taken. Every such index is added to one failure message.
        if (now != w.object) {
            // Switches to failure only once, so the messages already streamed are kept.
            if (result)
                result = ::testing::AssertionFailure();
            result << " pooled object " << i << " is still taken;";
        }
    }
    return result;
}

cjk_installation::~cjk_installation() {
    // The platform goes before the accessor it reads through.
    s_platform.reset();
}

std::string cjk_installation::path(const std::string& type) const {
    // The full path of the generated file of the given type under the tree root.
    return s_tree.root() + "/" + file_name(s_resources, type);
}

void cjk_installation::rewrite(const cjk_resources& resources) {
    // The stored description is replaced before writing, so path follows the new one. The platform
    // and configuration are not remade.
    s_resources = resources;
    write_resources(s_tree, s_resources);
}

}  // namespace cjk_test
