#ifndef TESTS_SUPPORT_LEXICON_ANALYSER_LOOKUP_DOUBLE_H
#define TESTS_SUPPORT_LEXICON_ANALYSER_LOOKUP_DOUBLE_H

// A stand-in for the morphological analyser's stemmer lookup, which the
// kit's lexicons build for Japanese, Chinese and Thai: while the double
// lives it is the installed analyser (cjk_lexicon_seam.h), and every such
// lexicon's tree answers keys from a table and records how it was built and
// what it was asked. Keys and results are UTF-8 with <Tag> for the tag
// brackets: "went<Vb>" -> {"go"}.
//
//   analyser_lookup_double analyser({{"went<Vb>", {"go"}}});
//   ... a Thai lexicon from get_one_word_stemmer_lexicon ...
//   analyser.builds()[0].tagged, analyser.keys()

#include <map>
#include <string>
#include <vector>

namespace velnor {
class resource_configuration_interface;
struct cjk_lexicon_functions;
}  // namespace velnor

namespace lexicon_test {

class analyser_lookup_double {
public:
    struct build {
        const velnor::resource_configuration_interface* configuration;
        std::string language;
        std::string directory;
        bool tagged;
    };

    explicit analyser_lookup_double(const std::map<std::string, std::vector<std::string>>& answers = {});
    // Puts back the table installed before.
    ~analyser_lookup_double();

    analyser_lookup_double(const analyser_lookup_double&) = delete;
    analyser_lookup_double& operator=(const analyser_lookup_double&) = delete;

    const std::vector<build>& builds() const { return s_builds; }
    const std::vector<std::string>& keys() const { return s_keys; }

private:
    friend struct analyser_lookup_access;

    std::map<std::string, std::vector<std::string>> s_answers;
    std::vector<build> s_builds;
    std::vector<std::string> s_keys;
    const velnor::cjk_lexicon_functions* s_before;
};

}  // namespace lexicon_test

#endif
