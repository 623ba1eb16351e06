#ifndef TERMKIT_PLUGIN_HOST_TAGS_H
#define TERMKIT_PLUGIN_HOST_TAGS_H

// The host names parts of speech with a small vocabulary of capitalised
// words ("Noun", "Verb", "Adj", "Aux" ...). The kit's taggers use their own
// tag sets, which differ by language; the leading letters of a tag decide
// its host name alike for every tag set.

#include "plugin/termkit.h"

namespace termkit {

// Rewrites the record's tag in place with its host name; `language` (the
// request's) matters only for German comparatives, which are nouns when
// the word is capitalised. Reads nothing past the tag. Returns 0; throws
// std::bad_alloc when a longer name cannot be stored.
int getQELtag(RETURN_INFO* textout, const char* language);

// The longest host name that is a word of the vocabulary; a tag of fewer
// characters may grow to it.
const unsigned long longest_host_word = 7;

// As getQELtag, for a tag stored in `room` bytes (at least tag_l + 1): the
// name is written in place while it fits, so that a tag allocated with
// room for longest_host_word characters is never reallocated.
int rename_tag(RETURN_INFO* textout, const char* language, unsigned long room);

// Lower-cases the ASCII capitals of a NUL-terminated string in place;
// returns it (NULL unchanged).
char* strlwr(char* s);

}  // namespace termkit

#endif
