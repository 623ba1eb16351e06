/*
 * Holds everything a stage reads in a memory accessor, under the names the test configuration
 * gives each operation and language, with a platform reading from it. Each typed put serialises
 * its markup or model with a test writer and goes through put, which stores the bytes and then
 * resets the platform's caches. The free functions build the dictionary, configuration, FSM and
 * model inputs those puts take.
 */
#include "tests/support/analysis/stage_resources.h"

#include "tests/support/lexicon/fsm_image_writer.h"

namespace velnor_test {

namespace {

// The code of the blank in segmenter FSMs: below the symbols that the writer
// numbers itself, which start at 52.
const char* const blank_code = "48";

// One list of items, each with its key and one value attribute.
lexicon_test::dictionary_markup pair_list(const std::string& list, const std::string& attribute,
                                          const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Each pair becomes one item, key first and value under the attribute. analysis_list,
    // stem_list and tag_stem_list differ only in list and attribute names.
    lexicon_test::dictionary_markup d;
    d.list(list);
    for (const auto& entry : pairs)
        d.item(entry.first, attribute, entry.second);
    return d;
}

}  // namespace

// Members are built in declaration order, accessor first, so the platform is made over an accessor
// that already exists.
stage_resources::stage_resources(velnor::platform_threading_option option, const std::string& variant)
    : s_configuration(variant), s_platform(s_accessor, option) {}

stage_resources::~stage_resources() noexcept {}

velnor::platform_implementation& stage_resources::implementation() {
    // A reference dynamic_cast throws std::bad_cast if the implementation is of another type.
    return dynamic_cast<velnor::platform_implementation&>(s_platform.get_implementation());
}

std::string stage_resources::name_of(const std::string& operation, const char* language,
                                     const char* directory) const {
    return memory_accessor::name_of(s_configuration.spec_of(operation), language, directory);
}

void stage_resources::put(const std::string& operation, const std::string& bytes, const char* language,
                          const char* directory) {
    s_accessor.put(name_of(operation, language, directory), bytes);
    // The platform keeps what it has read, so without the reset a stage would still see the
    // earlier bytes.
    implementation().reset_all_cache();
}

void stage_resources::remove(const std::string& operation, const char* language, const char* directory) {
    s_accessor.remove(name_of(operation, language, directory));
}

void stage_resources::put_fsm(const std::string& operation, const std::string& description, const char* language,
                              const char* directory) {
    put(operation, lexicon_test::write_fsm_image(description).data(), language, directory);
}

void stage_resources::put_dictionary(const std::string& operation, const lexicon_test::dictionary_markup& dictionary,
                                     const char* language, const char* directory) {
    const velnor::file_spec* current =
        dynamic_cast<const velnor::file_spec*>(&s_configuration.spec_of(operation));
    // A spec that is not a file spec counts as an empty type. Any type not ending in "-cd"
    // switches the operation to a client dictionary before put, because name_of follows the
    // configuration's current answer. A type such as "x-cd" is left as it is.
    const std::string type = current ? current->type() : "";
    if (type.size() < 3 || type.compare(type.size() - 3, 3, "-cd") != 0)
        s_configuration.use_dictionary(operation);
    put(operation, dictionary.str(), language, directory);
}

void stage_resources::put_config(const std::string& operation, const config_markup& file, const char* language,
                                 const char* directory) {
    put(operation, file.bytes(config_encoding::utf_8_declared), language, directory);
}

void stage_resources::put_hmm(const hmm_model& model, const char* language, const char* directory) {
    put("hmm", write_hmm_model(model), language, directory);
}

void stage_resources::word_segmentation_defaults(const char* language, const char* directory) {
    // An empty alphabet writes no alphabet line, so every chunk is uncodable and left whole.
    put_fsm("segmenter", segmenter_fsm(""), language, directory);
    put_dictionary("abbrev", abbreviation_list({}), language, directory);
    put_dictionary("multiword", phrase_list({}), language, directory);
    put_config("word_seg_config", config_markup(), language, directory);
}

void stage_resources::document_analysis_defaults(const char* language) {
    put_config("analysis_markup_config", config_markup(), language);
    put_config("analysis_language_config", word_lists({{"sentence-ending-punct", {".", "!", "?"}}}), language);
}

config_markup word_lists(const std::vector<std::pair<std::string, std::vector<std::string>>>& lists) {
    config_markup file;
    // word_lists({{"sentence-ending-punct", {".", "!", "?"}}}) opens that element, adds three
    // items in order and closes it.
    for (const auto& list : lists) {
        file.open(list.first);
        for (const std::string& word : list.second)
            file.item(word);
        file.close();
    }
    return file;
}

lexicon_test::dictionary_markup abbreviation_list(const std::vector<std::string>& abbreviations) {
    lexicon_test::dictionary_markup d;
    d.list("explicit-pair-list");
    for (const std::string& a : abbreviations)
        d.item(a);
    return d;
}

lexicon_test::dictionary_markup analysis_list(
    const std::vector<std::pair<std::string, std::string>>& word_and_analysis) {
    return pair_list("explicit-pair-list", "analysis", word_and_analysis);
}

lexicon_test::dictionary_markup stem_list(const std::vector<std::pair<std::string, std::string>>& word_and_stem) {
    return pair_list("explicit-pair-list", "stem", word_and_stem);
}

lexicon_test::dictionary_markup tag_stem_list(const std::vector<std::pair<std::string, std::string>>& key_and_value) {
    return pair_list("tag-stem-list", "stem", key_and_value);
}

std::string utf8_bytes_as_characters(const std::string& utf8) {
    std::string out;
    for (unsigned char b : utf8) {
        // Each byte of 0x80 or more becomes the two-byte UTF-8 of that code, so "é" (bytes C3 A9)
        // becomes C3 83 C2 A9.
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

lexicon_test::dictionary_markup phrase_list(const std::vector<std::string>& phrases) {
    lexicon_test::dictionary_markup d;
    d.list("multiword-list");
    for (const std::string& p : phrases)
        d.item(p);
    return d;
}

std::string segmenter_fsm(const std::string& alphabet, const std::vector<std::string>& lines) {
    std::string description =
        "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 52\nspecial EOS *TAGSEP*\n";
    description += std::string("char U+0020=") + blank_code + "\n";
    if (!alphabet.empty())
        description += "alphabet " + alphabet + "\n";
    description += "machine analyzer\n";
    for (std::string line : lines) {
        // Each {@SP} becomes {@48}. The replacement holds no {@SP}, so the loop ends. The line is
        // a copy, which leaves the caller's vector unchanged.
        for (std::size_t at; (at = line.find("{@SP}")) != std::string::npos;)
            line.replace(at, 5, std::string("{@") + blank_code + "}");
        description += line + "\n";
    }
    return description;
}

hmm_model noun_verb_model() {
    // initial has one value per entry of tags, and transitions is a 2 by 2 table.
    hmm_model m;
    m.tags = {"Nn+Pl", "Vb+3s"};
    m.initial = {-1, -3};
    m.transitions = {{-5, -1}, {-1, -5}};
    m.classes = {{"[Nn+Pl]", {{"Nn+Pl", -1}}}, {"[Nn+Pl][Vb+3s]", {{"Nn+Pl", -1}, {"Vb+3s", -1}}}};
    return m;
}

}  // namespace velnor_test
