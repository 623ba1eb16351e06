// What the term and group requests share.

#include "plugin/requests.h"

#include "kit/foundation/byte_stream.h"
#include "kit/intake/analysis_records.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/segment.h"
#include "plugin/plugin_state.h"

#include <stdexcept>
#include <string>

namespace termkit {

// A negative length is refused, and so is null text unless length is 0, which passes as an empty
// document. The shared stream the generator was built over is then reset to the host's buffer, and
// the generator is restarted with the request's language and encoding.
void start_request(char* text, int length, char* language, char* encoding) {
    require_resources();
    if (length < 0)
        throw std::invalid_argument(std::to_string(length) + " is not a valid value for length");
    if (text == nullptr && length > 0)
        throw std::invalid_argument("NULL is not a valid value for text");
    plugin_state& s = state();
    s.input_stream->reset(text, static_cast<unsigned long>(length));
    s.input->reset();
    s.input->set_language(language);
    s.input->set_encoding(encoding);
}

namespace {

// Turns the word's character offset into a byte offset of the segment's source, so records point
// into the host's buffer.
unsigned long byte_offset(const velnor::segment& segment, const velnor::term& word) {
    return segment.get_byte_offset(word.start_char_offset());
}

}  // namespace

void add_word(record_maker& maker, const velnor::segment& segment, const velnor::tag_assignment& assignment,
              const velnor::text* stem, record_list& out) {
    const velnor::term& word = *assignment.corresponding_term();
    maker.processVelnorTerm(word.name(), assignment.name(), static_cast<int>(word.attribute()),
                            byte_offset(segment, word), stem, out);
}

// always_tag is true, so a member keeps its tag even when the flags ask for none; no stem is
// passed, so pterm stays empty.
RETURN_INFO* member_record(record_maker& maker, const velnor::segment& segment,
                           const velnor::tag_assignment& assignment) {
    const velnor::term& word = *assignment.corresponding_term();
    return maker.addTermToList(word.name(), assignment.name(), static_cast<int>(word.attribute()),
                               byte_offset(segment, word), nullptr, true);
}

}  // namespace termkit
