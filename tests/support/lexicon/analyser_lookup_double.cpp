/*
 * Makes one analyser_lookup_double the installed analyser while it lives. The constructor saves
 * the installed functions, sets the file-level active pointer and installs double_functions, whose
 * make records each build and hands out a table_lookup. Every lookup records its key in the active
 * double and answers from its table. The destructor reinstalls the saved functions and clears the
 * pointer, so only one double lives at a time.
 */
#include "tests/support/lexicon/analyser_lookup_double.h"

#include "kit/lexicon/cjk_lexicon_seam.h"
#include "kit/lexicon/lookup_tree.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <stdexcept>

namespace lexicon_test {

namespace {

// The live double, read by make and by every table_lookup; null between doubles.
analyser_lookup_double* active = nullptr;

}  // namespace

struct analyser_lookup_access {
    class table_lookup : public velnor::spec_lookup {
    public:
        velnor::sequence<velnor::text>::iterator lookup(velnor::sequence<velnor::text>::iterator position,
                                                        velnor::suballocator& arena,
                                                        const velnor::text& word) override {
            // A lexicon can outlive the double that built it; its later lookups throw here.
            if (active == nullptr)
                throw std::logic_error("the analyser double is gone");
            const std::string key = show(word);
            active->s_keys.push_back(key);
            auto found = active->s_answers.find(key);
            if (found == active->s_answers.end())
                return position;
            // Inserted in front of each other, as the analyser does.
            for (const std::string& result : found->second) {
                // Each insert returns the new element, so answers {"a","b"} give b, a before the
                // old position, and b is returned as the first result.
                const std::vector<velnor::character> chars = word_chars(result);
                auto* copy = static_cast<velnor::character*>(arena.allocate((chars.size() + 1) * sizeof(velnor::character)));
                for (std::size_t i = 0; i < chars.size(); ++i)
                    copy[i] = chars[i];
                position = position.insert_before(velnor::text(copy, chars.size()));
            }
            return position;
        }
        unsigned long get_bytes_allocated() const override { return 0; }
    };

    static velnor::spec_lookup* make(velnor::platform_implementation&,
                                     const velnor::resource_configuration_interface& configuration,
                                     const char* language, const char* directory, bool tagged) {
        active->s_builds.push_back(analyser_lookup_double::build{&configuration, language ? language : "",
                                                                 directory ? directory : "", tagged});
        return new table_lookup();
    }
};

namespace {

const velnor::cjk_lexicon_functions double_functions = {&analyser_lookup_access::make, nullptr, nullptr};

}  // namespace

analyser_lookup_double::analyser_lookup_double(const std::map<std::string, std::vector<std::string>>& answers)
    : s_answers(answers), s_before(velnor::installed_cjk_lexicon_functions()) {
    // Throwing here leaves the living double and its installed functions as they were, since no
    // destructor runs for this object.
    if (active != nullptr)
        throw std::logic_error("one analyser double at a time");
    active = this;
    velnor::install_cjk_lexicon_functions(&double_functions);
}

analyser_lookup_double::~analyser_lookup_double() {
    velnor::install_cjk_lexicon_functions(s_before);
    active = nullptr;
}

}  // namespace lexicon_test
