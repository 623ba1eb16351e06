/*
 * Walks the sentences of one language setting breadth first, from the setting's first sentence
 * along next and alternative links. A visited flag per sentence number lets each sentence onto the
 * work list at most once. The numbers marked are listed, so reset clears only those flags, and the
 * flag table grows when a number passes the analysis's limit.
 */
#include "kit/cjk/sentence_iterator.h"

namespace velnor {

sentence_iterator::sentence_iterator(const document_analysis_interface& analysis)
    : s_analysis(analysis), s_visited(analysis.sentence_number_limit(), false) {}

void sentence_iterator::reset(language_setting_list::const_iterator setting) {
    for (unsigned long n : s_marked)
        s_visited[n] = false;
    s_marked.clear();
    s_work.clear();
    const sentence* first = s_analysis.first_sentence(setting);
    s_end = s_analysis.end_sentence(setting);
    if (first != s_end)
        enqueue(first);
}

const sentence* sentence_iterator::next_sentence() {
    if (s_work.empty())
        return nullptr;
    const sentence* s = s_work.front();
    s_work.pop_front();
    if (s->next() != s_end)
        enqueue(s->next());
    enqueue(s->alternative());
    return s;
}

bool sentence_iterator::is_visited(const sentence& s) const {
    const unsigned long n = static_cast<unsigned long>(s.number());
    // A number past the table was never marked, since mark_visited grows the table before setting
    // a flag.
    return n < s_visited.size() && s_visited[n];
}

void sentence_iterator::mark_visited(const sentence& s) {
    const unsigned long n = static_cast<unsigned long>(s.number());
    if (n >= s_visited.size())
        s_visited.resize(n + 1, false);
    s_visited[n] = true;
    s_marked.push_back(n);
}

void sentence_iterator::enqueue(const sentence* s) {
    // The first sentence is marked too, so that no link leads back to it.
    if (s == nullptr || is_visited(*s))
        return;
    mark_visited(*s);
    s_work.push_back(s);
}

}  // namespace velnor
