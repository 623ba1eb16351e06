#ifndef TESTS_SUPPORT_RESOURCES_NORMALISER_LEXICON_H
#define TESTS_SUPPORT_RESOURCES_NORMALISER_LEXICON_H

// The writer lives with the resource compiler, which builds the sample
// installation with it (tools/writers); tests include it from here too.
#include "tools/writers/normaliser_lexicon.h"

#endif
