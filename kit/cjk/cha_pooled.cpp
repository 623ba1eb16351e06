#include "kit/cjk/cha_pooled.h"

#include "kit/cjk/cha_lexicon.h"
#include "kit/foundation/utf8_transcoders.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/platform/platform.h"

namespace velnor {

held_cha_lexicon::held_cha_lexicon(platform_implementation& platform,
                                   const resource_configuration_interface& configuration, const lexicon_spec& spec,
                                   const char* language, const char* directory)
    : s_platform(platform), s_lexicon(platform.get_cha_lexicon(configuration, spec, language, directory)) {}

held_cha_lexicon::~held_cha_lexicon() {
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

held_transducer::~held_transducer() {
    try {
        s_platform.release_fsm_lexicon(s_transducer, *s_key.get_spec(), s_key.get_language(), s_key.get_id());
    } catch (...) {
    }
}

const char* held_transducer::identification() const {
    return s_platform.get_spec_identification(*s_key.get_spec(), s_key.get_language(), s_key.get_id());
}

text decode_utf8(const unsigned char* bytes, unsigned long length, suballocator& arena) {
    utf8_to_unicode decoder;
    const unsigned long room = decoder.unicode_string_size(length) + 1;
    character* chars = static_cast<character*>(arena.allocate(room * sizeof(character)));
    const unsigned long n = decoder.convert_byte_string(bytes, length, chars, true);
    return text(chars, n);
}

}  // namespace velnor
