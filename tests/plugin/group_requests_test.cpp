// The group requests over a small English installation: maximal groups,
// the groups inside them, members as records, and what keeps a group out.
#include "tests/plugin/plugin_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plugin_test;
using strings = std::vector<std::string>;

// Each group as its members' "term/tag@offset", joined by blanks.
strings groups_of(char* list) {
    strings out;
    // As a host tells a failure record from a group list.
    const RETURN_INFO* head = reinterpret_cast<RETURN_INFO*>(list);
    if (head && head->term_l == -1) {
        ADD_FAILURE() << "failure record: " << head->tag;
        freeList(list);
        return out;
    }
    for (const GROUP_INFO* g = reinterpret_cast<GROUP_INFO*>(list); g; g = g->next) {
        std::string shown;
        EXPECT_NE(g->members, nullptr);
        for (const RETURN_INFO* m = g->members; m; m = m->next) {
            EXPECT_NE(m->tag, nullptr);
            EXPECT_EQ(m->pterm, nullptr);
            EXPECT_EQ(m->pterm_l, 0);
            shown += (shown.empty() ? "" : " ") + std::string(m->term, m->term_l) + "/" + m->tag + "@" +
                     std::to_string(m->offset);
        }
        out.push_back(shown);
    }
    EXPECT_EQ(freeList2(list), 0);
    return out;
}

const std::string dogs = "The big old dogs run in the garden. A cat sleeps.";

TEST_F(English, MaximalGroupsAndTheGroupsInsideThem) {
    create("utf_8");
    EXPECT_EQ(groups_of(ask(MaxGroups, dogs, "english", "utf_8", 0)),
              (strings{"The/Dt@0 big/jj@4 old/jj@8 dogs/Noun@12", "the/Dt@24 garden/Noun@28", "A/Dt@36 cat/Noun@38"}));
    EXPECT_EQ(groups_of(ask(SubGroups, dogs, "english", "utf_8", 0)), (strings{"big/jj@4 old/jj@8 dogs/Noun@12"}));
}

TEST_F(English, TagsAlwaysComeTheKitsWithTheirFlag) {
    create("utf_8");
    EXPECT_EQ(groups_of(ask(MaxGroups, "A big dog.", "english", "utf_8", TERMKIT_KIT_TAGS)),
              (strings{"A/Dt@0 big/Jj@2 dog/Nn@6"}));
    EXPECT_EQ(groups_of(ask(MaxGroups, "A big dog.", "english", "utf_8", TERMKIT_TAGS | TERMKIT_MULTIWORD)),
              (strings{"A/Dt@0 big/jj@2 dog/Noun@6"}));
}

TEST_F(English, NoGroupGivesNoList) {
    create("utf_8");
    EXPECT_EQ(ask(MaxGroups, "Dogs run.", "english", "utf_8", 0), nullptr);
    EXPECT_EQ(ask(SubGroups, "The dogs run.", "english", "utf_8", 0), nullptr);
    EXPECT_EQ(ask(MaxGroups, "", "english", "utf_8", 0), nullptr);
}

// A member the output family refuses is left out; when it would have
// started its group, the next member that still has another after it
// starts it, and a group left with one member gives no node.
TEST_F(English, MembersTheOutputFamilyRefusesAreLeftOut) {
    create("euc_jp");
    const std::string kana = "\xef\xbd\xb1";  // half-width katakana: 0x8E pairs in EUC-JP
    EXPECT_EQ(groups_of(ask(MaxGroups, kana + " old dogs run.", "english", "utf_8", 0)),
              (strings{"old/jj@4 dogs/Noun@8"}));
    EXPECT_EQ(ask(MaxGroups, kana + " dogs run.", "english", "utf_8", 0), nullptr);
}

TEST_F(English, BadGroupCallsGiveFailureRecords) {
    create("utf_8");
    EXPECT_EQ(failure_of(ask(MaxGroups, "dogs", "english", "x", 0)), "Character encoding \"x\" is not supported.");
    EXPECT_EQ(failure_of(SubGroups(nullptr, 3, const_cast<char*>("english"), const_cast<char*>("utf_8"), 0)),
              "NULL is not a valid value for text");
    EXPECT_EQ(deleteResources(), nullptr);
    EXPECT_EQ(failure_of(ask(MaxGroups, "dogs", "english", "utf_8", 0)),
              "Resources are not created: call createResources first");
}

}  // namespace
