#ifndef VELNOR_TESTS_SUPPORT_CJK_CJK_TRANSDUCERS_H
#define VELNOR_TESTS_SUPPORT_CJK_CJK_TRANSDUCERS_H

// Phrase-unit and head-marking transducers for the CJK analyser's tests,
// made by the finite-state image writer. Such a transducer reads a sequence
// of tags (each as open tag, '^', the name, close tag) and writes it back
// with marks after some tags: '|' ends a phrase unit, '*' marks a head.
//
// A transducer here knows a list of whole tag sequences and the marks it
// writes for each; any other sequence of known tags gives no output.

#include <string>
#include <vector>

namespace cjk_test {

struct marked_sequence {
    std::vector<std::string> tags;   // tag names as the tag table holds them ("EOS" included where needed)
    std::vector<std::string> marks;  // what follows each tag: "", "|", "*", "|*"
};

// The writer's description: every tag of `known_tags` (and of the
// sequences) is a symbol, one path per sequence, at "analyzer".
std::string marking_transducer_description(const std::vector<marked_sequence>& sequences,
                                           const std::vector<std::string>& known_tags);

// The image bytes of that transducer.
std::string marking_transducer(const std::vector<marked_sequence>& sequences,
                               const std::vector<std::string>& known_tags);

// A phrase-unit grammar rather than a list: a unit is one or more of
// `content` tags followed by any of `function` tags, so a unit ends before
// every content tag but the first (whatever the sentence's length) and
// before EOS. Like the real grammars it leaves a choice point on the walk's
// stack at every tag, so a long enough sequence overflows it.
std::string phrase_unit_transducer(const std::vector<std::string>& content,
                                   const std::vector<std::string>& function);

// A transducer with the same symbols whose only machine is not "analyzer".
std::string transducer_without_analyzer(const std::vector<std::string>& known_tags);

}  // namespace cjk_test

#endif
