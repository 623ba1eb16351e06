#ifndef TESTS_SUPPORT_ANALYSIS_HMM_MODEL_WRITER_H
#define TESTS_SUPPORT_ANALYSIS_HMM_MODEL_WRITER_H

// The writer lives with the resource compiler, which builds the sample
// installation with it (tools/writers); tests include it from here too.
#include "tools/writers/hmm_model_writer.h"

#endif
