#ifndef TERMKIT_PLUGIN_REQUESTS_H
#define TERMKIT_PLUGIN_REQUESTS_H

// What the term and group requests share.

#include "plugin/result_records.h"

namespace velnor {
class segment;
class tag_assignment;
class text;
}  // namespace velnor

namespace termkit {

// Checks the request against the resources and its arguments, then points
// the generator at the host's buffer with the request's language and
// encoding. The buffer must stay valid for the request.
void start_request(char* text, int length, char* language, char* encoding);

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
