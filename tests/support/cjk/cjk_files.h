#ifndef TESTS_SUPPORT_CJK_CJK_FILES_H
#define TESTS_SUPPORT_CJK_CJK_FILES_H

// The writer lives with the resource compiler, which builds the sample
// installation with it (tools/writers); tests include it from here too.
#include "tools/writers/cjk_files.h"

#endif
