#include "tests/support/analysis/hmm_model_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using velnor_test::hmm_model;
using velnor_test::write_hmm_model;

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Every byte of a two-tag, two-class model, worked out by hand from the
// layout the reader expects.
TEST(HmmModelWriter, WritesTheLayoutByteForByte) {
    hmm_model m;
    m.tags = {"N", "V"};
    m.initial = {-1, -300};
    m.transitions = {{-2}, {-3, -4}};
    m.classes = {{"[N][V]", {{"N", -5}, {"V", -6}}}, {"[N]", {{"N", -7}}}};
    m.header_byte_7 = 9;
    m.description = "d\n";
    m.free_block = "x";
    m.first_count = 0x01020304;

    const std::string expected =
        bytes({0, 0, 0, 0, 14, 0, 0, 9, 0, 0, 0, 0})  // header, type 14, byte 7
        + bytes({'d', '\n'})                         // description line
        + bytes({'x', 0})                            // free block
        + bytes({4, 3, 2, 1})                        // first count, little-endian
        + bytes({2, 0, 0, 0})                        // K: "[N][V]" has two tags
        + bytes({2, 0, 0, 0})                        // T
        + bytes({2, 0, 0, 0})                        // C
        + bytes({'N', 0, 'V', 0, 0})                 // tag table and its empty end
        + bytes({'[', 'N', ']', '[', 'V', ']', 0, '[', 'N', ']', 0, 0})  // class table
        + bytes({2, 0, 0, 0})                        // T again
        + bytes({0xFF, 0xFF, 0xFF, 0xFF})            // init N = -1
        + bytes({0xD4, 0xFE, 0xFF, 0xFF})            // init V = -300 = 0xFFFFFED4
        + bytes({1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF})                    // row N: m 1, -2
        + bytes({2, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF})  // row V: -3 -4
        + bytes({2, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF,       // class 0: (N, -5)
                 1, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF})                  //          (V, -6)
        + bytes({1, 0, 0, 0, 0, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF});     // class 1: (N, -7)
    EXPECT_EQ(write_hmm_model(m), expected);
}

TEST(HmmModelWriter, RefusesAnEmissionOfAnUnknownTag) {
    hmm_model m = velnor_test::small_hmm_model();
    m.classes[0].emissions.push_back({"Zz", -1});
    EXPECT_THROW(write_hmm_model(m), std::invalid_argument);
}

}  // namespace
