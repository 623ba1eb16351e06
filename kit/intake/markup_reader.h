#ifndef VELNOR_INTAKE_MARKUP_READER_H
#define VELNOR_INTAKE_MARKUP_READER_H

// Connects the strict markup reader to the library below this one that
// reads markup files of its own: kit/lexicon's client dictionaries, which
// reach it through install_client_dictionary_reader (client_dictionary.h).
// Idempotent and safe to call from several threads; the plug-in's
// createResources and loadFinder call it before they build anything, and
// so do the tests' start-up and the benchmarks.

namespace velnor {

void install_markup_reader();

}  // namespace velnor

#endif
