// The kit's start-up in the test, fuzz and benchmark executables, as the
// plug-in's createResources and loadFinder do it for the host: intake's
// strict reader for the client dictionaries of kit/lexicon, installed
// before any test runs. Each executable links this file as an object of
// its own (test_kit_startup), never from an archive, where nothing would
// refer to it and it would be dropped. The CJK analyser is not installed
// here: its tests install it themselves, and others check that it is not.

#include "kit/intake/markup_reader.h"

namespace {

const bool installed = (velnor::install_markup_reader(), true);

}  // namespace
