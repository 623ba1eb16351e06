#ifndef TERMKIT_PLUGIN_REQUESTS_H
#define TERMKIT_PLUGIN_REQUESTS_H

// What the term and group requests share.

#include "kit/analysis/stage_interfaces.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/segment.h"
#include "plugin/plugin_state.h"
#include "plugin/result_records.h"

namespace termkit {

// Checks the request against the resources and its arguments, then points
// the generator at the host's buffer with the request's language and
// encoding. The buffer must stay valid for the request.
void start_request(char* text, int length, char* language, char* encoding);

// Starts the request (start_request), then hands each segment of the
// document in turn to `each` with the request's record maker; the caller's
// stages over a segment go before the next one is made.
template <class Each>
void for_each_segment(char* text, int length, char* language, char* encoding, int flags, Each each) {
    start_request(text, length, language, encoding);
    plugin_state& s = state();
    record_maker maker(*s.converter, s.output_family, flags, language);
    while (s.input->more()) {
        velnor::segment segment(*s.input);
        each(segment, maker);
    }
}

// Each sentence from `first` along the next links, up to `end` (or the end
// of the chain).
template <class Each>
void for_each_sentence(const velnor::sentence* first, const velnor::sentence* end, Each each) {
    for (const velnor::sentence* s = first; s && s != end; s = s->next())
        each(*s);
}

// Each sentence of each paragraph, in order.
template <class Each>
void for_each_paragraph_sentence(const velnor::document_analysis_interface& analysis, Each each) {
    for (auto p = analysis.first_paragraph(); p != analysis.end_paragraph(); ++p)
        for_each_sentence(p->first_sentence(), p->end_sentence(), each);
}

// The sentence's tag assignments along the next links (not their
// alternatives).
template <class Each>
void for_each_assignment(const velnor::tagging_interface& tags, const velnor::sentence& s, Each each) {
    const velnor::tag_assignment* end = tags.end_tag_assignment(&s);
    for (const velnor::tag_assignment* a = tags.first_tag_assignment(&s); a && a != end; a = a->next())
        each(*a);
}

// The member record of a group: the word with its tag (always), at its
// byte offset in the host's buffer; term_l is 0 when the output family
// refuses the word's bytes.
RETURN_INFO* member_record(record_maker& maker, const velnor::segment& segment,
                           const velnor::tag_assignment& assignment);

// The records of the tagged word, at its byte offset in the host's buffer.
void add_word(record_maker& maker, const velnor::segment& segment, const velnor::tag_assignment& assignment,
              const velnor::text* stem, record_list& out);

}  // namespace termkit

#endif
