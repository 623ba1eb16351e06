#ifndef TESTS_SUPPORT_LEXICON_FSM_TEST_INDEX_H
#define TESTS_SUPPORT_LEXICON_FSM_TEST_INDEX_H

// Loading writer images into velnor::fsmindex, and small builders for the
// words and tag strings that tests hand to the coders and lookups.

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/fsmindex.h"
#include "tests/support/lexicon/fsm_image_writer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lexicon_test {

const std::uint32_t open_tag = 0xFFFFFFFEu;
const std::uint32_t close_tag = 0xFFFFFFFFu;

// A stream over an image that hands out at most `chunk` bytes per read, so
// that readers are seen to cope with short reads before the end.
class image_stream : public velnor::byte_stream_interface {
public:
    explicit image_stream(const std::vector<std::uint8_t>& bytes, unsigned long chunk = ~0ul)
        : s_bytes(bytes), s_chunk(chunk) {}
    unsigned long read(void* buffer, unsigned long size) override;
    unsigned long reads() const { return s_reads; }

private:
    std::vector<std::uint8_t> s_bytes;
    unsigned long s_chunk;
    unsigned long s_position = 0;
    unsigned long s_reads = 0;
};

velnor::memory_allocator_interface& test_allocator();

std::unique_ptr<velnor::fsmindex> load_index(const fsm_image& image, const char* name = "test.fsm",
                                             unsigned long chunk = ~0ul);

// Characters of a word: UTF-8 text in which <Name> stands for a tag
// (open-tag character, name, close-tag character).
std::vector<velnor::character> word_chars(const std::string& utf8);
inline velnor::text as_text(const std::vector<velnor::character>& v) {
    return velnor::text(v.empty() ? nullptr : v.data(), v.size());
}
// A text as UTF-8 with tags written back as <Name>.
std::string show(const velnor::text& t);

// Looks a word up with the acceptor lookup at start-state code 12 and
// returns the results as <Tag> strings; uses a stack of `records`.
std::vector<std::string> lookup(const velnor::fsmindex& index, const std::string& word,
                                unsigned long records = 100, unsigned char start = 12);

// Looks a word up with the forward or inverse transducer lookup (the word
// coded with end-of-string for forward lookups only) and returns the
// results as text with <Tag>s; an empty result when the word cannot be
// coded.
std::vector<std::string> transduce(const velnor::fsmindex& index, const std::string& word, bool inverse = false,
                                   bool first_only = false, unsigned long output_length = 1024,
                                   unsigned long records = 100, unsigned char start = 12);

// The message of what f throws, or "no failure".
std::string message_of(const std::function<void()>& f);


}  // namespace lexicon_test

#endif
