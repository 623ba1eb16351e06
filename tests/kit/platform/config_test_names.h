/*
 * Builds velnor::text keys from UTF-8 test strings: a word decodes its string once into code
 * points and returns them as text, and holds uses one word to look a name up in any set that has
 * find and end.
 */
#ifndef VELNOR_TESTS_KIT_PLATFORM_CONFIG_TEST_NAMES_H
#define VELNOR_TESTS_KIT_PLATFORM_CONFIG_TEST_NAMES_H

// Texts made from ASCII or UTF-8 for looking things up in configurations.

#include "kit/foundation/text.h"
#include "tests/support/platform/config_markup.h"

#include <string>

namespace velnor_test {

class word {
public:
    explicit word(const std::string& utf8) : s_code_points(decode_utf8(utf8)) {}
    velnor::text get() const {
        return velnor::text(reinterpret_cast<const velnor::character*>(s_code_points.data()),
                            s_code_points.size());
    }
    operator velnor::text() const { return get(); }

private:
    std::u32string s_code_points;
};

template <class Set>
bool holds(const Set& set, const std::string& utf8) {
    word w(utf8);
    return set.find(w.get()) != set.end();
}

}  // namespace velnor_test

#endif
