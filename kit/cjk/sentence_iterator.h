#ifndef VELNOR_CJK_SENTENCE_ITERATOR_H
#define VELNOR_CJK_SENTENCE_ITERATOR_H

// The sentences of one language setting, breadth first: each sentence taken
// puts its next sentence (unless that is the setting's end) and then its
// alternative on the work list, so every sentence reachable through next
// and alternative links comes out once.

#include "kit/analysis/stage_interfaces.h"

#include <deque>
#include <vector>

namespace velnor {

class sentence_iterator {
public:
    explicit sentence_iterator(const document_analysis_interface& analysis);

    // Starts the walk of a setting; the marks of the previous walk go.
    void reset(language_setting_list::const_iterator setting);
    // The next sentence, or null when the walk is over.
    const sentence* next_sentence();

    bool is_visited(const sentence& s) const;
    void mark_visited(const sentence& s);

private:
    void enqueue(const sentence* s);

    const document_analysis_interface& s_analysis;
    std::vector<bool> s_visited;  // by sentence number
    std::vector<unsigned long> s_marked;
    std::deque<const sentence*> s_work;
    const sentence* s_end = nullptr;
};

// Walks every language setting's sentences with a sentence_iterator and
// hands each sentence to visit(sentence).
template <class Visit>
void for_each_sentence(const document_analysis_interface& analysis, Visit visit) {
    sentence_iterator walk(analysis);
    for (auto setting = analysis.first_language_setting(); setting != analysis.end_language_setting(); ++setting) {
        walk.reset(setting);
        while (const sentence* s = walk.next_sentence())
            visit(*s);
    }
}

}  // namespace velnor

#endif
