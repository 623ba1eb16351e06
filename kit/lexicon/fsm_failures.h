#ifndef VELNOR_LEXICON_FSM_FAILURES_H
#define VELNOR_LEXICON_FSM_FAILURES_H

// Failures of the finite-state index reader, coders and lookups. They all
// report the default error number of velnor::failure.

#include "kit/foundation/failure.h"
#include "kit/foundation/text.h"

#include <vector>

namespace velnor {

class wrong_tag_syntax : public failure {
public:
    wrong_tag_syntax(const char* message, const text& word);
    wrong_tag_syntax(const wrong_tag_syntax& other);
    wrong_tag_syntax& operator=(const wrong_tag_syntax&) = delete;
    ~wrong_tag_syntax() override;

    // The word whose tag syntax was wrong (the failure's own copy).
    text word() const { return text(s_word.empty() ? nullptr : &s_word[0], s_word.size()); }

private:
    std::vector<character> s_word;
};

class hashtable_vector_overflow : public failure {
public:
    explicit hashtable_vector_overflow(const char* message) : failure(message) {}
};

class stack_overflow : public failure {
public:
    explicit stack_overflow(const char* message) : failure(message) {}
};

}  // namespace velnor

#endif
