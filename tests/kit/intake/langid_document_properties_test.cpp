/*
 * Tests the document-properties object made by make_document_properties. A new object starts
 * empty, keeps its own copies of the encoding and format names, and collects stretches through
 * append_identified_stretch into two parallel lists whose stretches tile the input from byte 0. A
 * bare platform with a new/delete allocator stands behind every object. A unique_ptr with a custom
 * deleter returns each object through delete_document_properties. The score type is checked on its
 * own for copies that outlive their source.
 */
#include "kit/intake/langid_document_properties.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/suballocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace velnor {
namespace {

// Smallest platform the factory needs: a fixed version string, itself as implementation, and an
// allocator that uses plain new and delete.
class bare_platform : public platform_interface {
public:
    const char* software_version() const override { return "test"; }
    memory_allocator_interface& get_memory_allocator() const override { return allocator; }
    platform_interface& get_implementation() override { return *this; }

    // mutable because get_memory_allocator is const yet hands out a non-const reference.
    mutable new_delete_memory_allocator allocator;
};

// Lets unique_ptr release each object through delete_document_properties, the free function paired
// with make_document_properties, instead of plain delete.
struct properties_deleter {
    void operator()(document_properties_interface* p) const { delete_document_properties(p); }
};
typedef std::unique_ptr<document_properties_interface, properties_deleter> properties_handle;

TEST(LangidDocumentProperties, NewObjectIsEmpty) {
    bare_platform platform;
    properties_handle p(make_document_properties(platform));
    EXPECT_STREQ(p->get_character_encoding(), "");
    EXPECT_STREQ(p->get_document_format(), "");
    EXPECT_TRUE(p->get_language_list().empty());
    EXPECT_TRUE(p->get_properties_array().empty());
    // The object keeps the platform it was made with; the check compares addresses.
    EXPECT_EQ(&p->get_platform(), &platform);
    // The free function must accept a null pointer without failing.
    delete_document_properties(nullptr);
}

TEST(LangidDocumentProperties, NamesAreCopiedFromTheCaller) {
    bare_platform platform;
    properties_handle p(make_document_properties(platform));
    char buffer[16];
    std::strcpy(buffer, "shift_jis");
    p->set_character_encoding(buffer);
    std::strcpy(buffer, "html");
    p->set_document_format(buffer);
    // The buffer is overwritten after each setter, so the checks below pass only if the object
    // copied the characters rather than keeping the caller's pointer.
    std::strcpy(buffer, "XXXXXXXX");
    EXPECT_STREQ(p->get_character_encoding(), "shift_jis");
    EXPECT_STREQ(p->get_document_format(), "html");
}

TEST(LangidDocumentProperties, ScoreCopiesOwnTheirNames) {
    std::unique_ptr<properties_score> source(new properties_score("cp_1252", "plaintext", "french", 87.5));
    properties_score copy(*source);
    properties_score assigned("x", "y", "z", 1.0);
    assigned = *source;
    // Freeing the source before the checks means any name still shared with it would be read after
    // free.
    source.reset();
    for (const properties_score* s : {&copy, &assigned}) {
        EXPECT_STREQ(s->encoding(), "cp_1252");
        EXPECT_STREQ(s->format(), "plaintext");
        EXPECT_STREQ(s->language(), "french");
        EXPECT_EQ(s->score(), 87.5);
    }
    properties_score& alias = copy;
    // Self-assignment through a reference must leave the names and the score intact.
    copy = alias;
    EXPECT_STREQ(copy.language(), "french");
    EXPECT_EQ(copy.score(), 87.5);
}

TEST(LangidDocumentProperties, StretchesTileTheInputFromByteZero) {
    bare_platform platform;
    properties_handle p(make_document_properties(platform));
    std::vector<properties_score> scores = {properties_score("cp_1252", "plaintext", "english", 90.0),
                                            properties_score("cp_1252", "plaintext", "french", 40.0)};
    // First stretch: bytes 0 to 4096, carrying both scores.
    append_identified_stretch(*p, "english", scores, 4096);
    // Second stretch: 4096 to 5000, with no scores.
    append_identified_stretch(*p, "french", std::vector<properties_score>(), 5000);
    append_identified_stretch(*p, "french", scores, 5000);  // an empty stretch at the end

    const vector<language_properties>& languages = p->get_language_list();
    const std::vector<properties_array>& arrays = p->get_properties_array();
    ASSERT_EQ(languages.size(), 3u);
    ASSERT_EQ(arrays.size(), 3u);
    // Each stretch must start where the previous one ended: starts 0, 4096, 5000 against ends
    // 4096, 5000, 5000.
    size_t expected_start = 0;
    const size_t ends[] = {4096, 5000, 5000};
    for (unsigned long i = 0; i < languages.size(); ++i) {
        EXPECT_EQ(languages[i].start_byte_offset(), expected_start);
        EXPECT_EQ(arrays[i].start_byte_offset(), expected_start);
        EXPECT_EQ(languages[i].end_byte_offset(), ends[i]);
        EXPECT_EQ(arrays[i].end_byte_offset(), ends[i]);
        expected_start = ends[i];
    }
    EXPECT_STREQ(languages[1].language(), "french");
    ASSERT_EQ(arrays[0].score_array().size(), 2u);
    EXPECT_STREQ(arrays[0].score_array()[1].language(), "french");
    EXPECT_TRUE(arrays[1].score_array().empty());

    // A stretch may not end before the previous one.
    EXPECT_THROW(append_identified_stretch(*p, "english", scores, 100), internal_assertion_failure);
    // The failed append throws and leaves both lists at three entries, so nothing is half
    // appended.
    EXPECT_EQ(languages.size(), 3u);
    EXPECT_EQ(arrays.size(), 3u);
}

}  // namespace
}  // namespace velnor
