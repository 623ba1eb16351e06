#ifndef TOOLS_WRITERS_HMM_MODEL_WRITER_H
#define TOOLS_WRITERS_HMM_MODEL_WRITER_H

// Builds tagger model files from a readable description, so that tests carry
// their models as source rather than as binary files. The defaults give a
// sound file; the envelope fields let a test state wrong counts or write
// wrong bytes where the reader must refuse them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velnor_test {

// The score that stands for an impossible event.
constexpr std::int32_t hmm_minf = INT32_MIN;

struct hmm_emission {
    std::string tag;          // a name from hmm_model::tags
    std::int32_t score = 0;
    long tag_number = -1;     // written as is when not negative (see raw_emission)
};

// An emission naming a tag by number, which need not exist.
hmm_emission raw_emission(long tag_number, std::int32_t score);

struct hmm_class {
    // The class string as written: "[Nn][Vb]". An empty name leaves the
    // class out of the class table; its emission block is still written.
    std::string name;
    std::vector<hmm_emission> emissions;  // the emission block, in scan order
};

struct hmm_model {
    std::vector<std::string> tags;
    std::vector<std::int32_t> initial;                    // one per tag
    // Row t scores the moves into tag t: entry u is from tag u. A row's
    // length is written as m(t), so a short row cuts tags off.
    std::vector<std::vector<std::int32_t>> transitions;
    std::vector<hmm_class> classes;

    // Envelope.
    unsigned char file_type = 14;
    unsigned char header_byte_7 = 0;
    std::string description = "test model\n";   // written as is: keep the line feed
    std::string free_block;                     // written with a NUL after it
    std::uint32_t first_count = 0;
    std::string tag_table_end;                  // written with a NUL after the tags
    // Stated counts; unset ones are worked out from the lists (K is the
    // largest of the class sizes and emission counts).
    std::optional<std::uint32_t> stated_k, stated_t, stated_c, stated_initial_count;
};

// The file's bytes. Throws std::invalid_argument for an emission that names
// an unknown tag.
std::string write_hmm_model(const hmm_model& model);

// A model with tags Aa, Bb and one class [Aa][Bb] scoring both; the base of
// the failure cases.
hmm_model small_hmm_model();

}  // namespace velnor_test

#endif
