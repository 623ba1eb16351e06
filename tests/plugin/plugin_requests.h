#ifndef TERMKIT_TESTS_PLUGIN_PLUGIN_REQUESTS_H
#define TERMKIT_TESTS_PLUGIN_PLUGIN_REQUESTS_H

// Calling the entry points as the host does, and reading their lists.

#include "plugin/termkit.h"
#include "tests/support/plugin/plugin_installation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plugin_test {

// One record as read back; term and pterm are the bytes, "-" standing for a
// NULL pterm and tag.
struct record {
    std::string term;
    std::string tag;
    std::string pterm;
    int attr;
    unsigned offset;
};

// The records of a list, which is freed; a failure record fails the test.
std::vector<record> records_of(char* list);
// "term/tag" for every record.
std::vector<std::string> terms_and_tags(char* list);
// The message of a failure record, which is freed ("" and a test failure
// when it is not one).
std::string failure_of(char* list);

// A request on a std::string document.
char* ask(term_request_fn request, const std::string& document, const char* language, const char* encoding,
          int flags);

// pellquist on a std::string document with the selected category names
// (itemsS and itemsP made from them).
char* ask_entities(const std::string& document, const std::vector<std::string>& selection, const char* language,
                   const char* encoding, int flags);

// Resources created over a fresh installation with small English, output
// utf_8; deleted at the end.
struct English : ::testing::Test {
    installation dir;
    English();
    ~English() override;
    // createResources with the given output encoding and host list.
    void create(const char* output, const char* host_list = nullptr);
};

}  // namespace plugin_test

#endif
