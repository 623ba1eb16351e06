#ifndef TESTS_SUPPORT_LEXICON_FSM_IMAGE_WRITER_H
#define TESTS_SUPPORT_LEXICON_FSM_IMAGE_WRITER_H

// The writer lives with the resource compiler, which builds the sample
// installation with it (tools/writers); tests include it from here too.
#include "tools/writers/fsm_image_writer.h"

#endif
