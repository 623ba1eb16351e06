/*
 * Test helpers that call the plug-in's entry points as the host does and turn the RETURN_INFO
 * lists they return into plain records. Each reading helper walks a list through next and then
 * frees it with freeList, so a list passed to records_of, terms_and_tags or failure_of must not be
 * touched afterwards. The entry points take non-const char*, so a document is copied before each
 * call. The English fixture installs small English and, when the test ends, checks that
 * deleteResources reports no failure.
 */
#include "tests/plugin/plugin_requests.h"

#include <cstdint>

namespace plugin_test {

namespace {

// A null pointer or a length of zero or less gives an empty string.
std::string bytes(const char* p, int n) { return p && n > 0 ? std::string(p, n) : std::string(); }

}  // namespace

std::vector<record> records_of(char* list) {
    std::vector<record> out;
    for (const RETURN_INFO* r = reinterpret_cast<RETURN_INFO*>(list); r; r = r->next) {
        // A negative term_l marks a failure record. Reading stops there, but the whole list is
        // still freed below.
        if (r->term_l < 0) {
            ADD_FAILURE() << "failure record: " << (r->tag ? r->tag : "(no message)");
            break;
        }
        // tag_l must equal the tag's zero-terminated length, or be -1 when there is no tag.
        EXPECT_EQ(r->tag ? static_cast<int>(std::string(r->tag).size()) : -1, r->tag_l);
        // A null parent term must come with length 0.
        if (r->pterm == nullptr) {
            EXPECT_EQ(r->pterm_l, 0);
        }
        out.push_back(record{bytes(r->term, r->term_l), r->tag ? r->tag : "-",
                             r->pterm ? bytes(r->pterm, r->pterm_l) : "-", r->attr, r->offset});
    }
    freeList(list);
    return out;
}

std::vector<std::string> terms_and_tags(char* list) {
    std::vector<std::string> out;
    for (const record& r : records_of(list))
        out.push_back(r.term + "/" + r.tag);
    return out;
}

// A failure record is a single record with term_l -1, its message in tag, and no term or parent
// term. Anything else fails the test and gives "".
std::string failure_of(char* list) {
    const RETURN_INFO* r = reinterpret_cast<RETURN_INFO*>(list);
    std::string message;
    if (r == nullptr) {
        ADD_FAILURE() << "no failure record";
    } else if (r->term_l != -1 || r->next != nullptr || r->tag == nullptr) {
        ADD_FAILURE() << "not a failure record";
    } else {
        message = r->tag;
        EXPECT_EQ(r->tag_l, static_cast<int>(message.size()));
        EXPECT_EQ(r->term, nullptr);
        EXPECT_EQ(r->pterm, nullptr);
        EXPECT_EQ(r->pterm_l, 0);
    }
    freeList(list);
    return message;
}

char* ask(term_request_fn request, const std::string& document, const char* language, const char* encoding,
          int flags) {
    std::string copy = document;
    // An empty document is passed as a null pointer with length 0.
    return request(copy.empty() ? nullptr : &copy[0], static_cast<int>(copy.size()), const_cast<char*>(language),
                   const_cast<char*>(encoding), flags);
}

char* ask_entities(const std::string& document, const std::vector<std::string>& selection, const char* language,
                   const char* encoding, int flags) {
    std::string names;
    std::vector<std::int32_t> positions;
    for (const std::string& s : selection) {
        // Each name adds a pair of int32 values, its start and its length in the joined names. For
        // example, {"PER", "LOC"} gives "PERLOC" and 0, 3, 3, 3.
        positions.push_back(static_cast<std::int32_t>(names.size()));
        positions.push_back(static_cast<std::int32_t>(s.size()));
        names += s;
    }
    std::string copy = document;
    return pellquist(&copy[0], static_cast<long>(copy.size()), 0, static_cast<long>(selection.size()), &names[0],
                     reinterpret_cast<char*>(positions.data()), const_cast<char*>(language),
                     const_cast<char*>(encoding), flags);
}

English::English() { dir.add(small_english()); }

English::~English() { EXPECT_EQ(deleteResources(), nullptr); }

void English::create(const char* output, const char* host_list) {
    char* r = createResources(const_cast<char*>(host_list), const_cast<char*>("english"), const_cast<char*>(output),
                              dir.root(), nullptr);
    if (r)
        ADD_FAILURE() << failure_of(r);
}

}  // namespace plugin_test
