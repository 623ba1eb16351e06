/*
 * Feeds writer images to velnor::fsmindex through image_stream, which can cut reads short, and
 * converts between UTF-8 test words in <Tag> notation and kit character texts. lookup and
 * transduce code a word and run the acceptor or transducer from a start state with a fresh arena
 * and result sequence. They return the results as strings. When the returned first iterator
 * disagrees with the sequence, they add a line beginning with ?, so a plain vector comparison in a
 * test shows the mismatch.
 */
#include "tests/support/lexicon/fsm_test_index.h"

#include "kit/foundation/arena_vector.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace lexicon_test {

unsigned long image_stream::read(void* buffer, unsigned long size) {
    ++s_reads;
    // Gives the smallest of the request, the chunk and what remains; at the end this is 0, and
    // such reads are still counted.
    unsigned long n = std::min({size, s_chunk, static_cast<unsigned long>(s_bytes.size() - s_position)});
    if (n)
        std::memcpy(buffer, s_bytes.data() + s_position, n);
    s_position += n;
    return n;
}

velnor::memory_allocator_interface& test_allocator() {
    // One allocator shared by every index the tests load, kept for the whole run.
    static velnor::new_delete_memory_allocator allocator(false);
    return allocator;
}

std::unique_ptr<velnor::fsmindex> load_index(const fsm_image& image, const char* name, unsigned long chunk) {
    image_stream stream(image.bytes, chunk);
    return std::unique_ptr<velnor::fsmindex>(
        new velnor::fsmindex(test_allocator(), stream, name, velnor::character(open_tag), velnor::character(close_tag)));
}

std::vector<velnor::character> word_chars(const std::string& utf8) {
    std::vector<velnor::character> out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // '<' and '>' become the tag characters, so "<Vb>" gives open_tag, V, b, close_tag.
        if (c == '<') {
            out.push_back(velnor::character(open_tag));
            ++i;
            continue;
        }
        if (c == '>') {
            out.push_back(velnor::character(close_tag));
            ++i;
            continue;
        }
        std::uint32_t cp;
        std::size_t n;
        // The lead byte gives the sequence length and its payload bits; each following byte adds
        // six bits, e.g. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else { cp = c & 0x07; n = 4; }
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(velnor::character(cp));
        i += n;
    }
    return out;
}

std::string show(const velnor::text& t) {
    std::string out;
    for (unsigned long i = 0; i < t.length(); ++i) {
        std::uint32_t c = t.characters()[i].code();
        if (c == open_tag) out += '<';
        else if (c == close_tag) out += '>';
        else if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> lookup(const velnor::fsmindex& index, const std::string& word, unsigned long records,
                                unsigned char start) {
    std::vector<velnor::character> w = word_chars(word);
    unsigned char codes[1024];
    std::vector<std::string> out;
    if (index.string_to_codes(as_text(w), codes, sizeof codes, true, true) == 0)
        return out;
    // At least one record, so stack.data() points at storage even when records is 0; the lookup
    // still gets the requested count.
    std::vector<velnor::stack_record> stack(records ? records : 1);
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    // Results go before end(), and the returned iterator should be the first of them; the two ?
    // lines below record when it is not.
    auto first = index.fsm_lookup(codes, index.start_state(start), stack.data(), records, arena, results.end());
    if (first == results.end() && !results.empty())
        out.push_back("?first not returned");
    for (auto it = results.begin(); it != results.end(); ++it)
        out.push_back(show(*it));
    if (!results.empty() && first != results.begin())
        out.push_back("?first is not the first result");
    return out;
}

std::vector<std::string> transduce(const velnor::fsmindex& index, const std::string& word, bool inverse,
                                   bool first_only, unsigned long output_length, unsigned long records,
                                   unsigned char start) {
    std::vector<velnor::character> w = word_chars(word);
    unsigned char codes[1024];
    std::vector<std::string> out;
    if (index.string_to_codes(as_text(w), codes, sizeof codes, !inverse, false) == 0)
        return out;
    std::vector<velnor::stack_record> stack(records ? records : 1);
    // output_length is passed unchanged, so a length of 0 reaches the transducer while the buffer
    // still holds one byte.
    std::vector<unsigned char> buffer(output_length ? output_length : 1);
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    // Both transducer members take the same arguments, so the direction only picks the member
    // pointer.
    auto run = inverse ? &velnor::fsmindex::fst_lookup_inverse : &velnor::fsmindex::fst_lookup_forward;
    auto first = (index.*run)(codes, buffer.data(), output_length, index.start_state(start), stack.data(), records,
                              arena, results.end(), first_only);
    if (first == results.end() && !results.empty())
        out.push_back("?first not returned");
    for (auto it = results.begin(); it != results.end(); ++it)
        out.push_back(show(*it));
    if (!results.empty() && first != results.begin())
        out.push_back("?first is not the first result");
    return out;
}

std::string message_of(const std::function<void()>& f) {
    // Only std::exception is caught; anything else passes through to the test.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace lexicon_test
