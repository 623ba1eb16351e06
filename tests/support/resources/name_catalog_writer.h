#ifndef TESTS_SUPPORT_RESOURCES_NAME_CATALOG_WRITER_H
#define TESTS_SUPPORT_RESOURCES_NAME_CATALOG_WRITER_H

// The writer lives with the resource compiler, which builds the sample
// installation with it (tools/writers); tests include it from here too.
#include "tools/writers/name_catalog_writer.h"

#endif
