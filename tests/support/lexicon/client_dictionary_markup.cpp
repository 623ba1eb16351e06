/*
 * Builds client-dictionary XML by appending to one body string, loads such bytes into
 * velnor::dictionary on a quiet_platform, and reads lookup results back as <Tag> strings.
 * dictionary_markup keeps at most one list open. That list is closed when the next list starts,
 * or, without changing the body, when str() renders the file.
 */
#include "tests/support/lexicon/client_dictionary_markup.h"

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/byte_stream.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

namespace lexicon_test {

namespace {

// Escapes &, <, > and " in attribute values; item writes attribute names unescaped.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

dictionary_markup& dictionary_markup::list(const std::string& name) {
    if (!s_open_list.empty())
        s_body += "</" + s_open_list + ">\n";
    s_open_list = name;
    s_body += "<" + name + ">\n";
    return *this;
}

dictionary_markup& dictionary_markup::item(const std::vector<std::pair<std::string, std::string> >& attributes) {
    s_body += "  <item";
    for (const auto& a : attributes)
        s_body += " " + a.first + "=\"" + escaped(a.second) + "\"";
    s_body += "/>\n";
    return *this;
}

dictionary_markup& dictionary_markup::raw(const std::string& markup) {
    s_body += markup;
    return *this;
}

std::string dictionary_markup::str() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<client-dictionary>\n" + s_body;
    if (!s_open_list.empty())
        out += "</" + s_open_list + ">\n";
    return out + "</client-dictionary>\n";
}

struct quiet_platform::parts {
    // Declared before handle, so it is built before the platform that takes it and destroyed after
    // it.
    velnor::file_accessor accessor{"/nonexistent-lexicon-test-resources"};
    velnor::platform handle{accessor, velnor::single_threading_option};
};

quiet_platform::quiet_platform() : s_parts(new parts()) {}
quiet_platform::~quiet_platform() {}
velnor::platform_interface& quiet_platform::get() { return s_parts->handle; }

std::unique_ptr<velnor::dictionary> load_dictionary(velnor::platform_interface& platform,
                                                    const std::string& bytes, const char* language) {
    std::unique_ptr<velnor::dictionary> d(new velnor::dictionary(platform, open_tag, close_tag));
    velnor::byte_array_byte_stream stream(bytes.data(), bytes.size());
    d->load_entries(stream, language, dictionary_name);
    return d;
}

std::vector<std::string> dictionary_lookup(const velnor::dictionary& d, const std::string& word) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    // A marker entry already in the sequence: the dictionary inserts its results before it, so
    // everything from begin up to the marker is the lookup's output and the marker itself is left
    // out.
    std::vector<velnor::character> marker_chars = word_chars("marker");
    results.push_back(as_text(marker_chars));
    std::vector<velnor::character> w = word_chars(word);
    velnor::sequence<velnor::text>::iterator marker = results.begin();
    velnor::sequence<velnor::text>::iterator first = d.lookup(as_text(w), marker, arena);
    // Reported through gtest rather than thrown, so the results are still returned for the
    // caller's own checks.
    EXPECT_TRUE(first == results.begin());
    std::vector<std::string> out;
    for (velnor::sequence<velnor::text>::iterator i = results.begin(); i != marker; ++i)
        out.push_back(show(*i));
    return out;
}

}  // namespace lexicon_test
