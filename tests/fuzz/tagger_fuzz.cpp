// Tagger model files: the load, then the decoding of a sentence over the
// model. Input: a block holding the sentence (one word a line, the tags its
// lexicons proposed separated by blanks), then the model file.
// Contract: the load completes or raises the file failure naming the file,
// or end_of_file with its own text for a file of another type, a NUL in
// the description line or a file cut short; decoding any sentence over a
// loaded model completes, and each word gets one of the model's tags.
#include "kit/analysis/hmm_activation.h"
#include "kit/analysis/hmm_network.h"
#include "kit/foundation/byte_stream.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/analysis/hmm_model_writer.h"

#include <cstring>
#include <deque>
#include <memory>

namespace {

const char* const file = "fuzz.hmm";

// The three ways a model file ends in end_of_file.
void check_end_of_file(const velnor::end_of_file& e) {
    for (const char* text : {"HMM resource file type is incorrect", "unexpected '\\0' in HMM resource",
                             "velnor::byte_stream_buffer: end of file"})
        if (std::strcmp(e.what(), text) == 0)
            return;
    fuzz::broken(std::string("end_of_file with another text: ") + e.what());
}

typedef std::vector<std::vector<std::string>> sentence;

sentence words_of(const std::string& s) {
    sentence out(1);
    std::string tag;
    for (char c : s) {
        if (c == ' ' || c == '\n') {
            if (!tag.empty())
                out.back().push_back(tag);
            tag.clear();
            if (c == '\n' && out.size() < 64)
                out.emplace_back();
        } else {
            tag += c;
        }
    }
    if (!tag.empty())
        out.back().push_back(tag);
    return out;
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const sentence words = words_of(in.block());
    const std::string model = in.rest();
    velnor::new_delete_memory_allocator allocator;
    std::unique_ptr<velnor::hmm_network> network;
    if (!contract(file, [&] {
            velnor::byte_array_byte_stream stream(model.data(), model.size());
            try {
                network.reset(new velnor::hmm_network(allocator, stream, file));
            } catch (const velnor::end_of_file& e) {
                check_end_of_file(e);
                throw;
            }
        }, pending::reader_assertions, refusals::file_failures))
        return;
    contract(nullptr, [&] {
        velnor::hmm_activation activation(*network);
        velnor::suballocator sub(1024, 2.0f);
        std::deque<std::vector<velnor::character>> store;
        for (int round = 0; round < 2; ++round) {
            activation.reset();
            for (const std::vector<std::string>& word : words) {
                velnor::vector<velnor::text> tags(sub);
                for (const std::string& t : word) {
                    store.emplace_back(t.begin(), t.end());
                    tags.push_back(velnor::text(store.back().data(), store.back().size()));
                }
                activation.load(tags);
            }
            activation.disambiguate();
            for (unsigned long i = 0; i < activation.sentence_size(); ++i) {
                const velnor::text chosen = activation.tag_assignment(i);
                bool known = false;
                for (unsigned long t = 0; t < network->tag_count() && !known; ++t)
                    known = network->tag_name(t) == chosen;
                if (!known)
                    broken("word " + std::to_string(i) + " was given a tag the model does not have");
            }
        }
    }, pending::reader_assertions);
}

void write_seeds() {
    using velnor_test::hmm_model;
    hmm_model three;
    three.tags = {"D", "N", "V"};
    three.initial = {-1, -3, -6};
    three.transitions = {{-9, -5, -2}, {-1, -4, -3}, {-8, -1, -7}};
    three.classes = {{"[D]", {{"D", -1}}},
                     {"[N][V]", {{"N", -2}, {"V", -3}}},
                     {"[N]", {{"N", -1}}},
                     {"[V]", {{"V", -1}}}};
    seed("three-tags", block("D\nN V\nV N\nX V N\n\nN") + velnor_test::write_hmm_model(three));
    hmm_model impossible = three;
    impossible.transitions[1][0] = velnor_test::hmm_minf;
    impossible.initial[2] = velnor_test::hmm_minf;
    seed("impossible-moves", block("N V\nD\nN V\nV") + velnor_test::write_hmm_model(impossible));
    hmm_model small = velnor_test::small_hmm_model();
    small.free_block = "free text";
    small.header_byte_7 = 3;
    seed("small", block("Aa Bb\nBb\nAa") + velnor_test::write_hmm_model(small));
    hmm_model short_rows = three;
    short_rows.transitions[2].resize(1);
    seed("short-row", block("V\nV\nD V") + velnor_test::write_hmm_model(short_rows));
}

}  // namespace fuzz
