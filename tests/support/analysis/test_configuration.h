#ifndef VELNOR_TESTS_SUPPORT_ANALYSIS_TEST_CONFIGURATION_H
#define VELNOR_TESTS_SUPPORT_ANALYSIS_TEST_CONFIGURATION_H

// The resource configuration of the analysis tests: a file_configuration of
// one variant ("test" unless said) whose operations can be pointed at other
// specifications one by one, so that a test makes the abbreviation lexicon
// a client dictionary, a segmenter spec a combination, and so on.
//
// Operations are named as in resource_configuration_interface ("segmenter",
// "abbrev", "hmm", "analysis_markup_config", ...); a name the interface
// does not have is refused with std::invalid_argument.

#include "kit/platform/resource_configuration.h"
#include "kit/platform/resource_names.h"

#include <map>
#include <memory>
#include <string>

namespace velnor_test {

// The names the configuration's operation table is written with.
using velnor::lexicon_spec;
using velnor::resource_spec_interface;

class test_configuration : public velnor::file_configuration {
public:
    explicit test_configuration(const std::string& variant = "test");
    ~test_configuration() override;

    const std::string& variant() const { return s_variant; }

    // A lexicon operation answers the given spec from now on.
    void redirect(const std::string& operation, const velnor::lexicon_spec& spec);
    // A file operation answers the given spec from now on.
    void redirect(const std::string& operation, const velnor::resource_spec_interface& spec);
    // A lexicon operation names the client dictionary of its own type word
    // with "-cd" after it: "abbrev" becomes the file type "abbrev-cd".
    // Returns that file's spec.
    const velnor::file_spec& use_dictionary(const std::string& operation);
    // Back to the standard answer.
    void restore(const std::string& operation);

    // The simple lexicon description a lexicon operation names now, or the
    // file description a file operation names now; a combination is refused
    // with std::invalid_argument.
    const velnor::resource_spec_interface& spec_of(const std::string& operation) const;
    // The file type word of an operation in the standard configuration.
    static std::string type_word(const std::string& operation);
    static bool is_lexicon_operation(const std::string& operation);

#define VELNOR_TEST_CONFIGURATION_OVERRIDE(slot, op, kind, member, word, prefix, position, body) \
    VELNOR_RESOURCE_RESULT_##kind op() const override;
    VELNOR_RESOURCE_TABLE(VELNOR_TEST_CONFIGURATION_OVERRIDE)
#undef VELNOR_TEST_CONFIGURATION_OVERRIDE

private:
    std::string s_variant;
    std::map<std::string, std::unique_ptr<velnor::lexicon_spec>> s_lexicons;
    std::map<std::string, std::unique_ptr<velnor::resource_spec_interface>> s_files;
    std::map<std::string, std::unique_ptr<velnor::file_spec>> s_dictionaries;
};

}  // namespace velnor_test

#endif
