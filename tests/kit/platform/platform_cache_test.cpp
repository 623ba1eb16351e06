// The platform's resource cache: one build per key, kept for the platform's
// life; failures cache nothing and hand every stream back.

#include "kit/analysis/hmm_network.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsmindex.h"
#include "kit/platform/analysis_config.h"
#include "kit/platform/html_config.h"
#include "kit/platform/language_encoding_config.h"
#include "kit/platform/plaintext_config.h"
#include "kit/platform/platform.h"
#include "kit/platform/wordseg_config.h"

#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/memory_accessor.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace velnor;
using velnor_test::config_encoding;
using velnor_test::config_markup;
using velnor_test::memory_accessor;

namespace {

// Language-free plain-text configuration spec shared by most tests. memory_accessor::name_of turns
// it into the resource name.
const file_spec plain_spec("default", "plaintext-config", file_spec::no_language);

// The paragraph count tells the tests which version of a file was read, since a cached object
// keeps the count it was built with.
std::string plaintext_file(int paragraphs) {
    config_markup file;
    file.open("paragraphs-in-segment").item(std::to_string(paragraphs)).close();
    return file.bytes(config_encoding::cp_1252);
}

std::string fsm_file() {
    return lexicon_test::write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n")
        .data();
}

std::string hmm_file() { return velnor_test::write_hmm_model(velnor_test::small_hmm_model()); }

// memory and accessor are declared before platform, so they are built before it and destroyed
// after it. accessor counts resource gets and streams handed back.
struct PlatformCacheStore : ::testing::Test {
    new_delete_memory_allocator memory;
    memory_accessor accessor;
    platform_implementation platform{memory, accessor, single_threading_option};
    ~PlatformCacheStore() noexcept override {}

    std::string name(const resource_spec_interface& spec, const char* language = nullptr,
                     const char* directory = nullptr) {
        return memory_accessor::name_of(spec, language, directory);
    }
};

}  // namespace

// Goes through real files under a temporary tree. The first request fails with file_not_found,
// error 3, and that failure is not cached, so the same request succeeds once the file exists.
TEST(PlatformCache, MissingFileFailsThenLoadsOnceItAppears) {
    velnor_test::resource_tree tree;
    file_accessor files(tree.root().c_str());
    new_delete_memory_allocator memory;
    platform_implementation platform(memory, files, single_threading_option);
    const std::string path = tree.root() + "/default.plaintext-config";

    try {
        platform.get_plaintext_config(plain_spec, "no_language", nullptr);
        FAIL() << "a missing file was read";
    } catch (const file_not_found& e) {
        EXPECT_STREQ(e.what(), ("In file_byte_stream, the file \"" + path + "\" could not be opened").c_str());
        EXPECT_EQ(e.error_number(), 3);
    }

    tree.write("default.plaintext-config", plaintext_file(7));
    const plaintext_config& first = platform.get_plaintext_config(plain_spec, "no_language", nullptr);
    EXPECT_EQ(first.get_paragraphs_in_segment(), 7u);
    EXPECT_STREQ(first.identification(), path.c_str());
    const plaintext_config& second = platform.get_plaintext_config(plain_spec, "no_language", nullptr);
    // Once cached, the file is not read again.
    tree.write("default.plaintext-config", plaintext_file(9));
    const plaintext_config& third = platform.get_plaintext_config(plain_spec, "no_language", nullptr);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&first, &third);
    EXPECT_EQ(third.get_paragraphs_in_segment(), 7u);
}

TEST_F(PlatformCacheStore, NullAndEmptyNamesShareOneEntryOtherDirectoriesDoNot) {
    accessor.put(name(plain_spec), plaintext_file(4));
    accessor.put(name(plain_spec, nullptr, "sub"), plaintext_file(5));

    // Null and empty directories, and a null or "no_language" language, all name one entry, so
    // four requests cost one get.
    const plaintext_config& a = platform.get_plaintext_config(plain_spec, nullptr, nullptr);
    EXPECT_EQ(&platform.get_plaintext_config(plain_spec, nullptr, ""), &a);
    EXPECT_EQ(&platform.get_plaintext_config(plain_spec, "no_language", nullptr), &a);
    EXPECT_EQ(&platform.get_plaintext_config(plain_spec, "no_language", ""), &a);
    EXPECT_EQ(accessor.gets(), 1);

    // A different directory is a different key and a second get. handed_back equal to gets shows
    // each stream was returned.
    const plaintext_config& b = platform.get_plaintext_config(plain_spec, nullptr, "sub");
    EXPECT_NE(&a, &b);
    EXPECT_EQ(b.get_paragraphs_in_segment(), 5u);
    EXPECT_EQ(accessor.gets(), 2);
    EXPECT_EQ(accessor.handed_back(), 2);
}

TEST_F(PlatformCacheStore, EveryKindIsBuiltFromItsResourceOnce) {
    const file_spec index_spec("default", "fsm");
    const file_spec model_spec("default", "hmm");
    const file_spec html_spec("default", "html-config", file_spec::no_language);
    const file_spec markup_spec("default", "analysis-markup-config", file_spec::no_language);
    const file_spec language_spec("default", "analysis-language-config");
    const file_spec wordseg_spec("default", "wordseg-config", file_spec::no_language);
    const file_spec unsupported_spec("default", "unsupported-config", file_spec::no_language);
    const file_spec encoding_spec("default", "language-encoding-config", file_spec::no_language);
    const std::string empty_config = config_markup().comment("defaults").bytes(config_encoding::cp_1252);

    accessor.put(name(index_spec, "english"), fsm_file());
    accessor.put(name(model_spec, "english"), hmm_file());
    for (const file_spec* s : {&html_spec, &markup_spec, &wordseg_spec, &unsupported_spec, &encoding_spec})
        accessor.put(name(*s), empty_config);
    accessor.put(name(language_spec, "english"), empty_config);

    // Eight kinds, two rounds, 8 gets: the second round is served entirely from the cache.
    // Language-bound specs are named with "english".
    for (int round = 0; round < 2; ++round) {
        platform.get_fsmindex(index_spec, "english", nullptr);
        platform.get_hmm_network(model_spec, "english", nullptr);
        platform.get_html_config(html_spec, "no_language", nullptr);
        platform.get_analysis_markup_config(markup_spec, "no_language", nullptr);
        platform.get_analysis_language_config(language_spec, "english", nullptr);
        platform.get_wordseg_config(wordseg_spec, "no_language", nullptr);
        platform.get_unsupported_config(unsupported_spec, "no_language", nullptr);
        platform.get_language_encoding_config(encoding_spec, "no_language", nullptr);
    }
    EXPECT_EQ(accessor.gets(), 8);
    EXPECT_EQ(accessor.handed_back(), 8);
    EXPECT_STREQ(platform.get_html_config(html_spec, nullptr, nullptr).identification(),
                 name(html_spec).c_str());
}

// Here the same spec, asked for as a language-encoding configuration and as an HTML configuration,
// is read twice, once per store, with no refusal. This differs from the next test.
TEST_F(PlatformCacheStore, LanguageEncodingConfigurationsLiveInTheirOwnStore) {
    // One specification asked for as both kinds: each store keeps its own.
    const file_spec spec("default", "config", file_spec::no_language);
    accessor.put(name(spec), config_markup().comment("defaults").bytes(config_encoding::cp_1252));
    platform.get_language_encoding_config(spec, nullptr, nullptr);
    platform.get_html_config(spec, nullptr, nullptr);
    EXPECT_EQ(accessor.gets(), 2);
}

// Plain-text and HTML configurations share a key space. Asking for a cached key as the other kind
// throws resource_mismatch and does not read again.
TEST_F(PlatformCacheStore, AKeyAskedForAsAnotherKindIsRefused) {
    accessor.put(name(plain_spec), plaintext_file(4));
    platform.get_plaintext_config(plain_spec, nullptr, nullptr);
    try {
        platform.get_html_config(plain_spec, nullptr, nullptr);
        FAIL() << "a plain-text configuration was handed out as an HTML configuration";
    } catch (const resource_mismatch& e) {
        EXPECT_STREQ(e.resource_name(), name(plain_spec).c_str());
        EXPECT_NE(std::string(e.what()).find("another kind"), std::string::npos) << e.what();
    }
    EXPECT_EQ(accessor.gets(), 1);
}

TEST_F(PlatformCacheStore, FailedReadsHandEveryStreamBackAndCacheNothing) {
    // Each case fails part-way through building; the sanitizer sees any
    // object, generator or stream left behind.
    struct failing_read {
        const char* label;
        file_spec spec;
        std::string bytes;
        std::function<void(platform_implementation&, const file_spec&)> get;
    };
    lexicon_test::fsm_image image =
        lexicon_test::write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n");
    velnor_test::hmm_model wrong_type = velnor_test::small_hmm_model();
    // Setting the model's file type to 13 makes the HMM read fail.
    wrong_type.file_type = 13;
    config_markup refused_config;
    refused_config.open("paragraphs-in-segment").item("many").close();

    const std::vector<failing_read> cases = {
        {"truncated index file", file_spec("default", "fsm", file_spec::no_language),
         image.truncated(image.bytes.size() / 2).data(),
         [](platform_implementation& p, const file_spec& s) { p.get_fsmindex(s, nullptr, nullptr); }},
        {"model file of another type", file_spec("default", "hmm", file_spec::no_language),
         velnor_test::write_hmm_model(wrong_type),
         [](platform_implementation& p, const file_spec& s) { p.get_hmm_network(s, nullptr, nullptr); }},
        {"markup that breaks the strict reader", file_spec("broken", "html-config", file_spec::no_language),
         "<segment-markup>\n<item key=\"p\">\n</list>\n",
         [](platform_implementation& p, const file_spec& s) { p.get_html_config(s, nullptr, nullptr); }},
        {"value the configuration refuses", plain_spec, refused_config.bytes(config_encoding::cp_1252),
         [](platform_implementation& p, const file_spec& s) { p.get_plaintext_config(s, nullptr, nullptr); }},
        {"language-encoding markup that breaks the reader",
         file_spec("broken", "language-encoding-config", file_spec::no_language), "<a\n",
         [](platform_implementation& p, const file_spec& s) {
             p.get_language_encoding_config(s, nullptr, nullptr);
         }},
    };
    // Each case gets a fresh accessor and platform. Both requests must throw and both must read,
    // so two gets and two streams handed back mean nothing was cached.
    for (const failing_read& c : cases) {
        memory_accessor counting;
        new_delete_memory_allocator memory;
        platform_implementation p(memory, counting, single_threading_option);
        counting.put(memory_accessor::name_of(c.spec, nullptr, nullptr), c.bytes);
        EXPECT_ANY_THROW(c.get(p, c.spec)) << c.label;
        EXPECT_ANY_THROW(c.get(p, c.spec)) << c.label;
        // Nothing was cached: the second request read the resource again.
        EXPECT_EQ(counting.gets(), 2) << c.label;
        EXPECT_EQ(counting.handed_back(), 2) << c.label;
    }
}

// With multithreading_option, eight concurrent first requests for one key cause a single get, and
// every thread sees the same object.
TEST(PlatformCacheConcurrency, EightThreadsAskingForOneKeyBuildItOnce) {
    memory_accessor accessor;
    accessor.put(memory_accessor::name_of(plain_spec, nullptr, nullptr), plaintext_file(6));
    new_delete_memory_allocator memory;
    platform_implementation platform(memory, accessor, multithreading_option);

    std::vector<const plaintext_config*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = &platform.get_plaintext_config(plain_spec, nullptr, nullptr); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(accessor.gets(), 1);
    for (const plaintext_config* c : seen)
        EXPECT_EQ(c, seen[0]);
    EXPECT_EQ(seen[0]->get_paragraphs_in_segment(), 6u);
}

TEST(PlatformCache, MarkupFilesTakeTheirEncodingFromTheirFirstBytes) {
    // "€" is byte 0x80 in cp_1252, a character no other single-byte reading
    // of that byte gives.
    const file_spec spec("default", "unsupported-config", file_spec::no_language);
    config_markup file;
    file.open("filter-word-list").list("thai").item("\u20ac").close().close();
    // The same file in three serializations must yield the euro character, so each must be decoded
    // the right way.
    for (config_encoding encoding : {config_encoding::cp_1252, config_encoding::utf_16_le_mark,
                                     config_encoding::utf_8_declared}) {
        memory_accessor accessor;
        accessor.put(memory_accessor::name_of(spec, nullptr, nullptr), file.bytes(encoding));
        new_delete_memory_allocator memory;
        platform_implementation platform(memory, accessor, single_threading_option);
        const unsupported_config& config = platform.get_unsupported_config(spec, "no_language", nullptr);
        const character euro[] = {character(0x20AC)};
        EXPECT_TRUE(config.is_filter_word("thai", text(euro, 1))) << static_cast<int>(encoding);
    }
}
