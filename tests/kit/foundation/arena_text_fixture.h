#ifndef VELNOR_TESTS_KIT_FOUNDATION_ARENA_TEXT_FIXTURE_H
#define VELNOR_TESTS_KIT_FOUNDATION_ARENA_TEXT_FIXTURE_H

// A test fixture with an arena for the containers under test and texts made
// from ASCII whose characters live as long as the fixture.

#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace velnor_test {

class arena_text_fixture : public ::testing::Test {
protected:
    arena_text_fixture() : arena(1024, 2.0f) {}

    velnor::text text_of(const std::string& s) {
        storage.emplace_back();
        for (unsigned char c : s)
            storage.back().push_back(velnor::character(c));
        return velnor::text(storage.back().data(), storage.back().size());
    }

    static std::string str(const velnor::text& t) {
        std::string s;
        for (unsigned long i = 0; i < t.length(); ++i)
            s += static_cast<char>(t.characters()[i].code());
        return s;
    }

    velnor::suballocator arena;
    std::deque<std::vector<velnor::character> > storage;
};

}  // namespace velnor_test

#endif
