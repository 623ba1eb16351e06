/*
 * Tests how hmm_network reads model files produced by write_hmm_model: each case edits an
 * hmm_model (often small_hmm_model), writes it to bytes, and read_model feeds those bytes through
 * a chunked_stream into the network's constructor. The tests read the model's fields back, read
 * the same file in different chunk sizes, and check that broken or truncated files fail. For
 * broken files, expect_failure sorts the exception into resource_mangled or end_of_file and
 * compares its exact message.
 */
#include "kit/analysis/hmm_network.h"

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "tests/support/analysis/hmm_model_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using velnor::hmm_network;
using velnor_test::hmm_model;
using velnor_test::raw_emission;
using velnor_test::small_hmm_model;
using velnor_test::write_hmm_model;

// Given to every network as its identification; get_identification must return it, and every
// resource_mangled failure must report it as the resource name.
const char* const identification = "/opt/kit/english-std.hmm";

// Hands out at most `chunk` bytes per read, so that every multi-byte value
// can straddle a refill of the reader's buffer.
class chunked_stream : public velnor::byte_stream_interface {
public:
    chunked_stream(const std::string& data, unsigned long chunk) : s_data(data), s_chunk(chunk) {}
    unsigned long read(void* buffer, unsigned long size) override {
        // Takes the smallest of the requested size, the chunk and the bytes left. For example,
        // with 10 bytes, s_at at 8 and chunk 3, a request of 4096 gets 2 bytes. At the end it
        // returns 0, and the truncation test expects that to surface as end_of_file.
        unsigned long n = std::min({size, s_chunk, static_cast<unsigned long>(s_data.size() - s_at)});
        std::memcpy(buffer, s_data.data() + s_at, n);
        s_at += n;
        return n;
    }

private:
    std::string s_data;
    unsigned long s_chunk;
    unsigned long s_at = 0;
};

// The default chunk is bigger than any file here, so one read hands over everything. The allocator
// is static so it outlives the networks returned. The stream dies when this function returns, so
// the tests rely on the constructor having read the whole model.
std::unique_ptr<hmm_network> read_model(const std::string& file, unsigned long chunk = 1 << 20) {
    static velnor::new_delete_memory_allocator allocator;
    chunked_stream stream(file, chunk);
    return std::make_unique<hmm_network>(allocator, stream, identification);
}

// Casts each code to char, so it works only for the ASCII tag names these tests use.
std::string name(const velnor::text& t) {
    std::string s;
    for (unsigned long i = 0; i < t.length(); ++i)
        s.push_back(static_cast<char>(t[i].code()));
    return s;
}

TEST(HmmNetwork, ReadsEveryPartOfTheModel) {
    hmm_model m;
    m.tags = {"Dt", "Nn", "Vb"};
    m.initial = {-1, -2, -3};
    // Rows of 3, 1 and 0 entries check that each row keeps its own length; an empty row is
    // accepted.
    m.transitions = {{-4, -5, -6}, {-7}, {}};
    m.classes = {{"[Nn][Vb]", {{"Vb", -8}, {"Nn", -9}}}, {"[Dt]", {{"Dt", -10}}}};
    m.header_byte_7 = 0xA7;
    m.description = "english tagger\n";
    m.free_block = "anything";
    auto net = read_model(write_hmm_model(m));

    EXPECT_STREQ(net->description(), "english tagger\n");
    EXPECT_EQ(net->header_byte_7(), 0xA7);
    EXPECT_STREQ(net->get_identification(), identification);
    // K comes from the longest class string: "[Nn][Vb]" has two units. The unit count is 2 + 1 = 3
    // across both strings.
    EXPECT_EQ(net->largest_class_size(), 2u);
    EXPECT_EQ(net->tag_count(), 3u);
    EXPECT_EQ(net->class_count(), 2u);
    EXPECT_EQ(net->class_unit_count(), 3u);
    EXPECT_EQ(name(net->tag_name(0)), "Dt");
    EXPECT_EQ(name(net->tag_name(2)), "Vb");
    EXPECT_EQ(net->initial_score(2), -3);
    ASSERT_EQ(net->row_length(0), 3u);
    EXPECT_EQ(net->transition_row(0)[2], -6);
    EXPECT_EQ(net->row_length(1), 1u);
    EXPECT_EQ(net->transition_row(1)[0], -7);
    EXPECT_EQ(net->row_length(2), 0u);
    ASSERT_EQ(net->emission_count(0), 2u);
    // Tag numbers index m.tags: Vb is 2 and Nn is 1, kept in the block's order.
    EXPECT_EQ(net->emission_tags(0)[0], 2);  // block order, not tag order
    EXPECT_EQ(net->emission_scores(0)[0], -8);
    EXPECT_EQ(net->emission_tags(0)[1], 1);
    EXPECT_EQ(net->emission_scores(0)[1], -9);
    ASSERT_EQ(net->emission_count(1), 1u);
    EXPECT_EQ(net->emission_tags(1)[0], 0);
    EXPECT_EQ(net->emission_scores(1)[0], -10);
    // Initial scores and emission scores share one array: emission data must
    // not overwrite the initial scores.
    EXPECT_EQ(net->initial_score(0), -1);
}

// Values that straddle the reader's 4096-byte buffer and streams that hand
// out a few bytes per read give the same model.
TEST(HmmNetwork, ReadsAcrossBufferRefills) {
    hmm_model m = small_hmm_model();
    m.description = std::string(4093, 'x') + "\n";  // the first count crosses byte 4096
    m.free_block = std::string(5000, 'y');
    const std::string file = write_hmm_model(m);
    // Chunks of 1 and 3 split every four-byte value across reads; 4096 matches the reader's buffer
    // size.
    for (unsigned long chunk : {1ul, 3ul, 4096ul, 1ul << 20}) {
        SCOPED_TRACE(chunk);
        auto net = read_model(file, chunk);
        // 4093 'x' plus the kept line feed.
        EXPECT_EQ(std::strlen(net->description()), 4094u);
        EXPECT_EQ(net->tag_count(), 2u);
        EXPECT_EQ(name(net->tag_name(1)), "Bb");
        EXPECT_EQ(net->transition_row(1)[1], -6);
        EXPECT_EQ(net->emission_scores(0)[1], -8);
    }
}

// A file of another type, a NUL in the description line and a file cut
// short are end_of_file with their own texts; every other broken file is
// resource_mangled naming the file, never an internal assertion.
struct failure_case {
    const char* what;
    // Builds the file lazily, so the trace is set before any writer exception.
    std::function<std::string()> file;
    // The exact what() text expected.
    const char* message;
    // Selects the exception type: true for end_of_file, false for resource_mangled.
    bool end_of_file = false;
};

// Each case breaks one thing in an otherwise readable model.
std::string with(const std::function<void(hmm_model&)>& change) {
    hmm_model m = small_hmm_model();
    change(m);
    return write_hmm_model(m);
}

// Accepting the file, or throwing any other std::exception (an internal assertion included),
// counts as a failure. The specific handlers come first so that a matching failure is judged by
// its own type.
void expect_failure(const failure_case& c) {
    SCOPED_TRACE(c.what);
    const std::string file = c.file();
    try {
        read_model(file);
        ADD_FAILURE() << "the model was accepted";
    } catch (const velnor::resource_mangled& e) {
        EXPECT_FALSE(c.end_of_file) << "resource_mangled: " << e.what();
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_STREQ(e.resource_name(), identification);
        EXPECT_EQ(e.error_number(), velnor::RESOURCE_MANGLED_ERROR);
    } catch (const velnor::end_of_file& e) {
        EXPECT_TRUE(c.end_of_file) << "end_of_file: " << e.what();
        EXPECT_STREQ(e.what(), c.message);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not the file failure: " << e.what();
    }
}

TEST(HmmNetwork, RefusesBrokenFilesWithTheirMessages) {
    const failure_case cases[] = {
        {"file type 13", [] { return with([](hmm_model& m) { m.file_type = 13; }); },
         "HMM resource file type is incorrect", true},
        // Nothing past the type byte is read: a file that ends right after it
        // is refused for its type, not for its length.
        {"file type 13, then nothing",
         [] { return with([](hmm_model& m) { m.file_type = 13; }).substr(0, 5); },
         "HMM resource file type is incorrect", true},
        {"NUL inside the description line",
         [] { return with([](hmm_model& m) { m.description = std::string("ab\0c\n", 5); }); },
         "unexpected '\\0' in HMM resource", true},
        {"description line without its line feed",
         [] { return with([](hmm_model& m) { m.description = "abc"; }); }, "unexpected '\\0' in HMM resource",
         true},
        {"a name after the stated tags",
         [] { return with([](hmm_model& m) { m.tag_table_end = "Cc"; }); },
         "HMM resource tag table did not match up with the stated number of tags"},
        {"no tags",
         [] {
             // raw_emission gives the tag by number because the writer refuses an emission that
             // names a tag it does not know. The expected message is the one for no tags, not for
             // a bad tag.
             return with([](hmm_model& m) {
                 m.tags.clear();
                 m.initial.clear();
                 m.transitions.clear();
                 m.classes[0].emissions = {raw_emission(0, -1)};
             });
         }, "HMM resource contains no tags, or contains no classes"},
        {"no classes", [] { return with([](hmm_model& m) { m.classes.clear(); }); },
         "HMM resource contains no tags, or contains no classes"},
        {"initial vector of 3 for 2 tags",
         [] { return with([](hmm_model& m) { m.stated_initial_count = 3; }); },
         "Vector of initial probabilities is the wrong size"},
        {"transition row longer than the tags",
         [] { return with([](hmm_model& m) { m.transitions[1] = {-1, -2, -3}; }); }, "HMM transition matrix, m > tags"},
        {"class string without '['",
         [] { return with([](hmm_model& m) { m.classes[0].name = "Aa][Bb]"; }); },
         "HMM resource class string is not a run of [tag] units"},
        {"class unit followed by something else",
         [] { return with([](hmm_model& m) { m.classes[0].name = "[Aa] [Bb]"; }); },
         "HMM resource class string is not a run of [tag] units"},
        {"unclosed class unit",
         [] { return with([](hmm_model& m) { m.classes[0].name = "[Aa][Bb"; }); },
         "HMM resource class string is not a run of [tag] units"},

        // The limits a model must keep, checked so that a broken file never
        // makes the reader or the decoder step outside an array.
        {"more than 65535 tags", [] { return with([](hmm_model& m) { m.stated_t = 65536; }); },
         "HMM resource contains more than 65535 tags"},
        {"more than 65536 classes",
         [] { return with([](hmm_model& m) { m.stated_c = 65537; }); },
         "HMM resource contains more than 65536 classes"},
        {"a wild class count", [] { return with([](hmm_model& m) { m.stated_c = 0xFFFFFFFF; }); },
         "HMM resource contains more than 65536 classes"},
        {"more class strings than classes",
         [] {
             // Two class strings while C states one.
             return with([](hmm_model& m) {
                 m.classes.push_back({"[Aa]", {{"Aa", -1}}});
                 m.stated_c = 1;
             });
         }, "HMM resource class table did not match up with the stated number of classes"},
        {"emission of tag number T",
         [] { return with([](hmm_model& m) { m.classes[0].emissions[1] = raw_emission(2, -1); }); },
         "HMM emission block, tag >= tags"},
        {"emission of a huge tag number",
         [] {
             // The largest 32-bit tag number must be refused by the same check as T itself.
             return with([](hmm_model& m) { m.classes[0].emissions[0] = raw_emission(0xFFFFFFFF, -1); });
         }, "HMM emission block, tag >= tags"},
        {"emission block larger than K",
         [] { return with([](hmm_model& m) { m.stated_k = 1; }); }, "HMM emission block, n > largest class size"},
        {"emission block larger than 255",
         [] {
             // 256 "[Aa]" units make K 256, so the block agrees with K. The refusal comes from the
             // limit of 255 alone.
             return with([](hmm_model& m) {
                 m.classes[0].name.clear();
                 m.classes[0].emissions.clear();
                 for (int i = 0; i < 256; ++i) {
                     m.classes[0].name += "[Aa]";
                     m.classes[0].emissions.push_back({"Aa", -1});
                 }
             });
         }, "HMM emission block, n > largest class size"},
        {"empty emission block",
         [] { return with([](hmm_model& m) { m.classes[0].emissions.clear(); }); },
         "HMM emission block of a class is empty"},
        {"more emission entries than class-table units",
         [] {
             // One unit with K raised to 2 lets the two-entry block pass the K check, so only the
             // units-against-entries check can refuse it.
             return with([](hmm_model& m) {
                 m.classes[0].name = "[Aa]";
                 m.stated_k = 2;
             });
         }, "HMM emission blocks hold more entries than the class table"},
        {"emission entries of a later class beyond the units",
         [] {
             // The later class names one unit but has two entries, so the totals differ only once
             // its block is counted.
             return with([](hmm_model& m) {
                 m.classes.push_back({"[Bb]", {{"Aa", -1}, {"Bb", -1}}});
             });
         }, "HMM emission blocks hold more entries than the class table"},
    };
    for (const failure_case& c : cases)
        expect_failure(c);
}

// Every way of cutting a sound file short is end_of_file, never a read past
// the data.
TEST(HmmNetwork, RefusesEveryTruncation) {
    // The extra class lengthens the file. The full file must load, so that every failure below
    // comes from the cut alone.
    hmm_model m = small_hmm_model();
    m.classes.push_back({"[Bb]", {{"Bb", -1}}});
    const std::string file = write_hmm_model(m);
    ASSERT_NO_THROW(read_model(file));
    // Cuts run from the empty file to one byte short. Each one must give the stream's end-of-file
    // text, never a type, count or table message.
    for (unsigned long n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        expect_failure({"cut", [&] { return file.substr(0, n); }, "velnor::byte_stream_buffer: end of file", true});
    }
}

// Fewer class strings than C leave the later classes reachable only by
// number; the file stays usable, and K far beyond 255 sizes nothing.
TEST(HmmNetwork, AcceptsCountsThatOnlyLeaveRoom) {
    hmm_model m = small_hmm_model();
    // Leaves class 0 with one entry, so the total of 1 + 1 entries stays within class 0's two
    // units, since the nameless class adds no unit.
    m.classes[0].emissions.pop_back();
    // Without a name, the class table holds one string while C states two; class 1 is reachable
    // only by number.
    m.classes.push_back({"", {{"Bb", -1}}});
    m.stated_k = 0xFFFFFFFF;
    auto net = read_model(write_hmm_model(m));
    EXPECT_EQ(net->class_count(), 2u);
    // Each value is asked for twice, and the answers must not change between calls.
    EXPECT_EQ(net->classes().size(), 1u);
    EXPECT_EQ(net->emission_scores(1)[0], -1);
    EXPECT_EQ(net->classes().size(), 1u);
    EXPECT_EQ(net->emission_scores(1)[0], -1);
    // A K of 0xFFFFFFFF is reported as stated. The file still loads because no block goes past 255
    // entries.
    EXPECT_EQ(net->largest_class_size(), 0xFFFFFFFFul);
}

}  // namespace
