#ifndef TESTS_SUPPORT_LEXICON_CLIENT_DICTIONARY_MARKUP_H
#define TESTS_SUPPORT_LEXICON_CLIENT_DICTIONARY_MARKUP_H

// Writes client-dictionary files from readable descriptions, loads them
// into velnor::dictionary and looks words up, for the dictionary and
// lexicon-tree tests.

#include "kit/lexicon/client_dictionary.h"
#include "kit/platform/platform_interface.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lexicon_test {

// A file in UTF-8 with an XML declaration. Lists and items are written in
// call order; attribute values are escaped.
class dictionary_markup {
public:
    // Opens a list element (closing the one before).
    dictionary_markup& list(const std::string& name);
    // An item with the given attributes in order, e.g. {{"key","went"},{"stem","go"}}.
    dictionary_markup& item(const std::vector<std::pair<std::string, std::string> >& attributes);
    dictionary_markup& item(const std::string& key) { return item({{"key", key}}); }
    dictionary_markup& item(const std::string& key, const std::string& name, const std::string& value) {
        return item({{"key", key}, {name, value}});
    }
    // Raw markup at the current place.
    dictionary_markup& raw(const std::string& markup);
    std::string str() const;

private:
    std::string s_body;
    std::string s_open_list;
};

// A platform that never reads a resource file.
class quiet_platform {
public:
    quiet_platform();
    ~quiet_platform();
    velnor::platform_interface& get();

private:
    struct parts;
    std::unique_ptr<parts> s_parts;
};

// The name under which load_dictionary loads its files.
const char dictionary_name[] = "test-dictionary";

// A dictionary loaded from the bytes with the platform's tag characters.
std::unique_ptr<velnor::dictionary> load_dictionary(velnor::platform_interface& platform,
                                                    const std::string& bytes,
                                                    const char* language = "english");

// The lookup's results in sequence order, tags shown as <Name>; the word is
// UTF-8 with <Name> for tags. Checks that the returned iterator is the first
// inserted result and that everything goes before a marker.
std::vector<std::string> dictionary_lookup(const velnor::dictionary& d, const std::string& word);

}  // namespace lexicon_test

#endif
