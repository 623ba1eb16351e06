// The term requests: every word of a document with its tag, attribute, byte
// offset and, for the stemming requests, its stem.

#include "kit/analysis/tagged_stemming.h"
#include "kit/analysis/tokenization.h"
#include "plugin/requests.h"

namespace termkit {

namespace {

// Tokenization of each segment; the words of every language setting in
// order, without stems.
char* words_without_stems(char* text, int length, char* language, char* encoding, int flags) {
    record_list result;
    for_each_segment(text, length, language, encoding, flags, [&](velnor::segment& segment, record_maker& maker) {
        velnor::tokenization tokens(*state().std_resources, segment, nullptr, (flags & TERMKIT_MULTIWORD) != 0,
                                    true, false);
        const velnor::tokenization_interface& stage = tokens;
        for (auto setting = stage.first_language_setting(); setting != stage.end_language_setting(); ++setting)
            for_each_sentence(stage.first_sentence(setting), stage.end_sentence(setting), [&](const velnor::sentence& s) {
                for_each_assignment(stage, s, [&](const velnor::tag_assignment& a) {
                    add_word(maker, segment, a, nullptr, result);
                });
            });
    });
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
    record_list result;
    for_each_segment(text, length, language, encoding, flags, [&](velnor::segment& segment, record_maker& maker) {
        velnor::tagged_stemming stems(*state().std_resources, segment, (flags & TERMKIT_MULTIWORD) != 0, true, false,
                                      false, false, '#', nullptr);
        const velnor::tagged_stemming_interface& stage = stems;
        for_each_paragraph_sentence(stage, [&](const velnor::sentence& s) {
            for_each_assignment(stage, s, [&](const velnor::tag_assignment& a) {
                add_word(maker, segment, a, shortest_stem(stage, a), result);
            });
        });
    });
    return reinterpret_cast<char*>(result.release());
}

}  // namespace

}  // namespace termkit

using namespace termkit;

extern "C" char* StemmingTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_serialised("StemmingTag", [&] { return words_with_stems(text, length, language, encoding, flags); });
}

extern "C" char* StemmingNoTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_serialised("StemmingNoTag", [&] { return words_with_stems(text, length, language, encoding, flags); });
}

extern "C" char* NoStemmingTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_serialised("NoStemmingTag",
                       [&] { return words_without_stems(text, length, language, encoding, flags); });
}

extern "C" char* NoStemmingNoTag(char* text, int length, char* language, char* encoding, int flags) {
    return run_serialised("NoStemmingNoTag",
                       [&] { return words_without_stems(text, length, language, encoding, flags); });
}
