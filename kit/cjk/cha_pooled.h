#ifndef VELNOR_CJK_CHA_POOLED_H
#define VELNOR_CJK_CHA_POOLED_H

// Holders of the objects that the CJK stages and the stemmer lexicon borrow
// from the platform's pools. A holder takes its object when it is built and
// gives it back when it goes, so a construction that fails part-way gives
// back everything it took; and the UTF-8 texts of the analyser turned into
// arena texts.

#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/resource_names.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velnor {

class cha_lexicon;
class fsm_lexicon;
class lexicon_spec;
class platform_implementation;
class resource_configuration_interface;

// A CJK lexicon tree from the pool.
class held_cha_lexicon {
public:
    held_cha_lexicon(platform_implementation& platform, const resource_configuration_interface& configuration,
                     const lexicon_spec& spec, const char* language, const char* directory);
    // Gives it back; the pool's refusal cannot leave a destructor.
    ~held_cha_lexicon();

    held_cha_lexicon(const held_cha_lexicon&) = delete;
    held_cha_lexicon& operator=(const held_cha_lexicon&) = delete;

    cha_lexicon& get() const { return s_lexicon; }

private:
    platform_implementation& s_platform;
    cha_lexicon& s_lexicon;
};

// A transducer from the finite-state lexicon pool, with the key that gives
// it back.
class held_transducer {
public:
    // The key is copied first, so that a failure leaves nothing taken.
    held_transducer(platform_implementation& platform, const resource_spec_interface& spec, const char* language,
                    const char* directory);
    // The same with a key that borrows the names and a file specification,
    // for a holder that they outlive (one that lives while a stage is
    // built from the configuration that names the resource): a stage
    // takes three transducers per segment, and copying their keys cost
    // more than taking them.
    struct borrowing {};
    held_transducer(borrowing, platform_implementation& platform, const resource_spec_interface& spec,
                    const char* language, const char* directory);
    ~held_transducer();

    held_transducer(const held_transducer&) = delete;
    held_transducer& operator=(const held_transducer&) = delete;

    fsm_lexicon& get() const { return s_transducer; }
    // The resource's path, for failure texts.
    const char* identification() const;

private:
    platform_implementation& s_platform;
    res_spec_pointer s_key;
    fsm_lexicon& s_transducer;
};

// UTF-8 bytes as a text in the arena (the kit's decoder).
text decode_utf8(const unsigned char* bytes, unsigned long length, suballocator& arena);
inline text decode_utf8(const std::string& utf8, suballocator& arena) {
    return decode_utf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), arena);
}

// Short UTF-8 texts decoded before, kept for texts that come again (the
// stems of a document's words): the decoder's answer depends on the bytes
// alone, and copying it is cheaper than decoding. Direct-mapped slots, made
// on first use; a text longer than a slot takes is decoded every time.
class decoded_texts {
public:
    static constexpr std::size_t slot_count = 1024;
    static constexpr std::size_t longest_kept = 30;  // bytes

    // What decode_utf8 gives for the bytes, in the arena.
    text decode(const std::string& utf8, suballocator& arena);

private:
    struct slot {
        std::uint8_t byte_count;
        std::uint8_t length;
        unsigned char bytes[longest_kept];
        character characters[longest_kept];
    };
    std::vector<slot> s_slots;
};

}  // namespace velnor

#endif
