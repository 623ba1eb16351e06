/*
 * Holders take pooled platform objects in their constructors and give them back in their
 * destructors. decode_utf8 turns UTF-8 bytes into texts in an arena. decoded_texts sits in front
 * of decode_utf8 as a per-object, direct-mapped cache for short strings, and every answer, hit or
 * miss, is a fresh text in the caller's arena.
 */
#include "kit/cjk/cha_pooled.h"

#include "kit/cjk/cha_lexicon.h"
#include "kit/foundation/utf8_transcoders.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/platform/platform.h"

#include <cstring>

namespace velnor {

held_cha_lexicon::held_cha_lexicon(platform_implementation& platform,
                                   const resource_configuration_interface& configuration, const lexicon_spec& spec,
                                   const char* language, const char* directory)
    : s_platform(platform), s_lexicon(platform.get_cha_lexicon(configuration, spec, language, directory)) {}

held_cha_lexicon::~held_cha_lexicon() {
    // Any exception from the release is swallowed so that destruction can finish.
    try {
        s_platform.release_cha_lexicon(s_lexicon);
    } catch (...) {
    }
}

held_transducer::held_transducer(platform_implementation& platform, const resource_spec_interface& spec,
                                 const char* language, const char* directory)
    : s_platform(platform),
      s_key(&spec, &platform.get_memory_allocator(), language, directory),
      s_transducer(platform.get_fsm_lexicon(spec, language, directory)) {}

held_transducer::held_transducer(borrowing, platform_implementation& platform, const resource_spec_interface& spec,
                                 const char* language, const char* directory)
    : s_platform(platform),
      s_key(res_spec_pointer::borrowed(), spec, &platform.get_memory_allocator(), language, directory),
      s_transducer(platform.get_fsm_lexicon(spec, language, directory)) {}

held_transducer::~held_transducer() {
    try {
        // The key supplies the same specification, language and id that the transducer was taken
        // with.
        s_platform.release_fsm_lexicon(s_transducer, *s_key.get_spec(), s_key.get_language(), s_key.get_id());
    } catch (...) {
    }
}

const char* held_transducer::identification() const {
    return s_platform.get_spec_identification(*s_key.get_spec(), s_key.get_language(), s_key.get_id());
}

text decode_utf8(const unsigned char* bytes, unsigned long length, suballocator& arena) {
    utf8_to_unicode decoder;
    // The buffer holds one character more than the decoder's bound for length bytes.
    const unsigned long room = decoder.unicode_string_size(length) + 1;
    character* chars = static_cast<character*>(arena.allocate(room * sizeof(character)));
    const unsigned long n = decoder.convert_byte_string(bytes, length, chars, true);
    return text(chars, n);
}

text decoded_texts::decode(const std::string& utf8, suballocator& arena) {
    const std::size_t n = utf8.size();
    // Strings over 30 bytes are never kept, so a 31-byte stem is decoded on every call.
    if (n > longest_kept)
        return decode_utf8(utf8, arena);
    // All 1024 slots are made together on the first short string, value-initialized to zero.
    if (s_slots.empty())
        s_slots.assign(slot_count, slot{});
    // A 64-bit multiply-xor hash of the bytes. The high half is folded into the low half so that
    // it also affects the slot index.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char b : utf8)
        h = (h ^ b) * 0x100000001B3ull;
    slot& s = s_slots[(h ^ (h >> 32)) % slot_count];
    // A slot holds one string, and a different string with the same index replaces it. A hit
    // therefore needs both the byte count and the bytes to match.
    if (s.byte_count != n || std::memcmp(s.bytes, utf8.data(), n) != 0) {
        const text decoded = decode_utf8(utf8, arena);
        // The decoder never gives more characters than bytes; a text that
        // did would not be kept.
        if (decoded.length() <= longest_kept) {
            // n is at most 30 here, so both counts fit in a byte.
            s.byte_count = static_cast<std::uint8_t>(n);
            std::memcpy(s.bytes, utf8.data(), n);
            s.length = static_cast<std::uint8_t>(decoded.length());
            std::memcpy(s.characters, decoded.characters(), decoded.length() * sizeof(character));
        }
        return decoded;
    }
    // A hit is copied into the arena, so the caller gets its own text, just as on a miss.
    character* copy = static_cast<character*>(arena.allocate((s.length + 1) * sizeof(character)));
    std::memcpy(copy, s.characters, s.length * sizeof(character));
    return text(copy, s.length);
}

}  // namespace velnor
