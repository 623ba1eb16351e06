// Many requests in a row: each list is freed by the host, and the
// resources hold no memory that grows with the number of requests. (Each
// request costs a couple of milliseconds under the sanitizers, so two
// thousand of them are measured, after the first ones have filled the
// platform's cache and pools.)
#include "tests/plugin/plugin_requests.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TERMKIT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERMKIT_TEST_ASAN 1
#endif
#endif
#ifdef TERMKIT_TEST_ASAN
// The sanitizer's runtime counts the bytes it has handed out and not yet
// taken back.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

using namespace plugin_test;

std::size_t allocated_bytes() {
#ifdef TERMKIT_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST_F(English, ThousandsOfRequestsHoldNoGrowingMemory) {
    create("utf_8");
    const term_request_fn requests[] = {StemmingTag,     StemmingNoTag, NoStemmingTag,
                                        NoStemmingNoTag, MaxGroups,     SubGroups};
    const std::string document = "The big dogs ran.";
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int kind = i % 6;
            char* list = ask(requests[kind], document, "english", "utf_8", TERMKIT_TAGS | TERMKIT_MULTIWORD);
            ASSERT_NE(list, nullptr);
            ASSERT_NE(reinterpret_cast<RETURN_INFO*>(list)->term_l, -1) << reinterpret_cast<RETURN_INFO*>(list)->tag;
            kind < 4 ? freeList(list) : freeList2(list);
        }
    };
    // The first requests fill the platform's cache and pools.
    run(120);
    const std::size_t before = allocated_bytes();
    run(2000);
    const std::size_t after = allocated_bytes();
    // Two bytes kept per request would show.
    EXPECT_LT(after, before + 4096) << "from " << before << " to " << after << " bytes";
}

}  // namespace
