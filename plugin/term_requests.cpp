// The term requests: every word of a document with its tag, attribute, byte
// offset and, for the stemming requests, its stem.

#include "kit/analysis/tokenization.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/segment.h"
#include "kit/foundation/byte_stream.h"
#include "plugin/plugin_state.h"
#include "plugin/requests.h"

#include <stdexcept>
#include <string>

namespace termkit {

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

RETURN_INFO* member_record(record_maker& maker, const velnor::segment& segment,
                           const velnor::tag_assignment& assignment) {
    const velnor::term& word = *assignment.corresponding_term();
    return maker.addTermToList(word.name(), assignment.name(), static_cast<int>(word.attribute()),
                               byte_offset(segment, word), nullptr, true);
}

namespace {

// Tokenization of each segment; the words of every language setting in
// order, without stems.
char* words_without_stems(char* text, int length, char* language, char* encoding, int flags) {
    start_request(text, length, language, encoding);
    plugin_state& s = state();
    record_maker maker(*s.converter, s.output_family, flags, language);
    record_list result;
    while (s.input->more()) {
        velnor::segment segment(*s.input);
        velnor::tokenization tokens(*s.std_resources, segment, nullptr, (flags & TERMKIT_MULTIWORD) != 0, true,
                                    false);
        const velnor::tokenization_interface& stage = tokens;
        for (auto setting = stage.first_language_setting(); setting != stage.end_language_setting(); ++setting) {
            const velnor::sentence* end = stage.end_sentence(setting);
            for (const velnor::sentence* line = stage.first_sentence(setting); line && line != end;
                 line = line->next()) {
                const velnor::tag_assignment* last = stage.end_tag_assignment(line);
                for (const velnor::tag_assignment* a = stage.first_tag_assignment(line); a && a != last;
                     a = a->next())
                    add_word(maker, segment, *a, nullptr, result);
            }
        }
    }
    return reinterpret_cast<char*>(result.release());
}

}  // namespace

}  // namespace termkit

using namespace termkit;

extern "C" char* NoStemmingTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_guarded("NoStemmingTag",
                       [&] { return words_without_stems(text, length, language, encoding, flags); });
}

extern "C" char* NoStemmingNoTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_guarded("NoStemmingNoTag",
                       [&] { return words_without_stems(text, length, language, encoding, flags); });
}
