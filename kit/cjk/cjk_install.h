#ifndef VELNOR_CJK_CJK_INSTALL_H
#define VELNOR_CJK_CJK_INSTALL_H

// Connects the Japanese, Chinese and Thai analyser to the libraries below it
// (the platform's CJK getters and pools, the CJK client dictionaries), which
// reach it through tables of functions. Idempotent and safe to call from
// several threads. The plug-in's createResources and loadFinder run it
// before they build anything, and tests call it themselves; nothing runs
// it when a library is loaded, since a static archive drops what nothing
// refers to.

namespace velnor {

void install_cjk_analyser();

}  // namespace velnor

#endif
