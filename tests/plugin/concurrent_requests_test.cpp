// Host threads calling the entry points at once. The library runs one
// request at a time, so every thread gets what a single thread gets, and a
// request that meets resources being deleted or made again gets either its
// answer or the record saying they are missing.
#include "plugin/termkit.h"
#include "tests/plugin/plugin_requests.h"
#include "tests/support/engine/english_fixture.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plugin_test;

const char* const missing_resources = "Resources are not created: call createResources first";
const char* const missing_finder = "Finder is not loaded: call loadFinder first";

void describe_records(const RETURN_INFO* r, std::string& out) {
    for (; r; r = r->next) {
        out += r->term ? std::string(r->term, static_cast<std::size_t>(r->term_l)) : "-";
        out += "|" + std::string(r->tag ? r->tag : "-") + "|";
        out += r->pterm ? std::string(r->pterm, static_cast<std::size_t>(r->pterm_l)) : "-";
        out += "@" + std::to_string(r->offset) + " ";
    }
}

// A result as text ("!message" for a failure record); the list is freed.
std::string described(char* list, bool groups) {
    const RETURN_INFO* r = reinterpret_cast<RETURN_INFO*>(list);
    std::string out;
    if (r && r->term_l == -1) {
        out = std::string("!") + r->tag;
        freeList(list);
        return out;
    }
    if (!groups) {
        describe_records(r, out);
        freeList(list);
        return out;
    }
    for (const GROUP_INFO* g = reinterpret_cast<GROUP_INFO*>(list); g; g = g->next) {
        out += "[ ";
        describe_records(g->members, out);
        out += "] ";
    }
    freeList2(list);
    return out;
}

struct request {
    term_request_fn call;
    bool groups;
};
const request term_and_group_requests[] = {{StemmingTag, false},     {StemmingNoTag, false}, {NoStemmingTag, false},
                                           {NoStemmingNoTag, false}, {MaxGroups, true},      {SubGroups, true}};

// Plain text and HTML (whose scanner holds state of its own).
const char* const documents[] = {"The big dogs ran. A dog ran.",
                                  "<html><body><p>The big dog ran.</p><p>Dogs ran.</p></body></html>"};

// One answer per request kind, document and entity request; the answer
// of a request that met missing resources is their record.
std::vector<std::string> every_request() {
    std::vector<std::string> answers;
    for (const request& r : term_and_group_requests)
        for (const char* document : documents)
            answers.push_back(described(ask(r.call, document, "english", "utf_8", TERMKIT_TAGS | TERMKIT_MULTIWORD),
                                        r.groups));
    answers.push_back(described(ask_entities(velnor_test::english_document, {}, "english", "cp_1252", 0), false));
    return answers;
}

struct RequestsConcurrency : ::testing::Test {
    RequestsConcurrency() {
        kit.add(small_english());
        velnor_test::write_english_installation(engine.root());
        create();
        load();
    }
    ~RequestsConcurrency() override {
        freeList(deleteResources());
        freeFinder();
    }
    void create() {
        char* failure =
            createResources(nullptr, const_cast<char*>("english"), const_cast<char*>("utf_8"), kit.root(), nullptr);
        if (failure)
            ADD_FAILURE() << described(failure, false);
    }
    void load() {
        char* failure = loadFinder(const_cast<char*>("english"), const_cast<char*>(engine.root().c_str()), nullptr);
        if (failure)
            ADD_FAILURE() << described(failure, false);
    }

    installation kit;
    velnor_test::resource_tree engine;
};

// Runs `rounds` rounds of every request on each of `threads` threads at
// once; every answer that `fits` refuses, as "thread: answer".
template <class Fits>
std::vector<std::string> unfit_answers(int threads, int rounds, Fits fits) {
    std::vector<std::vector<std::string>> unfit(static_cast<std::size_t>(threads));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                const std::vector<std::string> answers = every_request();
                for (std::size_t i = 0; i < answers.size(); ++i)
                    if (!fits(i, answers[i]))
                        unfit[static_cast<std::size_t>(t)].push_back(std::to_string(t) + ": " + answers[i]);
            }
        });
    for (std::thread& t : running)
        t.join();
    std::vector<std::string> all;
    for (const auto& u : unfit)
        all.insert(all.end(), u.begin(), u.end());
    return all;
}

TEST_F(RequestsConcurrency, EightThreadsAskingEveryKindAgreeWithOne) {
    const std::vector<std::string> one = every_request();
    for (const std::string& answer : one)
        ASSERT_FALSE(answer.empty() || answer[0] == '!') << answer;
    const std::vector<std::string> unfit =
        unfit_answers(8, 2, [&](std::size_t i, const std::string& answer) { return answer == one[i]; });
    EXPECT_TRUE(unfit.empty()) << unfit.size() << " answers differ, the first: " << unfit.front();
}

TEST_F(RequestsConcurrency, RequestsMeetingResourcesMadeAgainGetTheirAnswerOrTheRecordOfMissingOnes) {
    const std::vector<std::string> one = every_request();
    const std::string no_resources = std::string("!") + missing_resources;
    const std::string no_finder = std::string("!") + missing_finder;
    std::atomic<bool> done{false};
    // The host's other thread deletes and makes the resources and the finder
    // again while six threads ask.
    std::thread remaking([&] {
        for (int i = 0; i < 3 && !done; ++i) {
            freeList(deleteResources());
            freeFinder();
            std::this_thread::yield();
            create();
            load();
            std::this_thread::yield();
        }
    });
    const std::vector<std::string> unfit = unfit_answers(6, 1, [&](std::size_t i, const std::string& answer) {
        return answer == one[i] || answer == (i + 1 == one.size() ? no_finder : no_resources);
    });
    done = true;
    remaking.join();
    EXPECT_TRUE(unfit.empty()) << unfit.size() << " answers unfit, the first: " << unfit.front();
    // Whatever the last remaking left is whole.
    EXPECT_EQ(every_request(), one);
}

}  // namespace
