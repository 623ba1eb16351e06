// The term requests: every word of a document with its tag, attribute, byte
// offset and, for the stemming requests, its stem.

#include "kit/analysis/tagged_stemming.h"
#include "kit/analysis/tokenization.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/segment.h"
#include "plugin/plugin_state.h"
#include "plugin/requests.h"

namespace termkit {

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

// The stem of an assignment: the shortest of its stems in characters, the
// earlier on a tie; null when it has none.
const velnor::text* shortest_stem(const velnor::tagged_stemming_interface& stage,
                                  const velnor::tag_assignment& assignment) {
    const velnor::term* shortest = stage.get_corresponding_stems(&assignment);
    for (const velnor::term* s = shortest; s; s = s->alternative())
        if (s->name().length() < shortest->name().length())
            shortest = s;
    return shortest ? &shortest->name() : nullptr;
}

// Tagged stemming of each segment; the words of every paragraph in order,
// each with its stem.
char* words_with_stems(char* text, int length, char* language, char* encoding, int flags) {
    start_request(text, length, language, encoding);
    plugin_state& s = state();
    record_maker maker(*s.converter, s.output_family, flags, language);
    record_list result;
    while (s.input->more()) {
        velnor::segment segment(*s.input);
        velnor::tagged_stemming stems(*s.std_resources, segment, (flags & TERMKIT_MULTIWORD) != 0, true, false,
                                      false, false, '#', nullptr);
        const velnor::tagged_stemming_interface& stage = stems;
        for (auto p = stage.first_paragraph(); p != stage.end_paragraph(); ++p) {
            for (const velnor::sentence* line = p->first_sentence(); line && line != p->end_sentence();
                 line = line->next()) {
                const velnor::tag_assignment* last = stage.end_tag_assignment(line);
                for (const velnor::tag_assignment* a = stage.first_tag_assignment(line); a && a != last;
                     a = a->next())
                    add_word(maker, segment, *a, shortest_stem(stage, *a), result);
            }
        }
    }
    return reinterpret_cast<char*>(result.release());
}

}  // namespace

}  // namespace termkit

using namespace termkit;

extern "C" char* StemmingTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_guarded("StemmingTag", [&] { return words_with_stems(text, length, language, encoding, flags); });
}

extern "C" char* StemmingNoTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_guarded("StemmingNoTag", [&] { return words_with_stems(text, length, language, encoding, flags); });
}

extern "C" char* NoStemmingTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_guarded("NoStemmingTag",
                       [&] { return words_without_stems(text, length, language, encoding, flags); });
}

extern "C" char* NoStemmingNoTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_guarded("NoStemmingNoTag",
                       [&] { return words_without_stems(text, length, language, encoding, flags); });
}
