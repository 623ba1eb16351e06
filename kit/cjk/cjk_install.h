#ifndef VELNOR_CJK_CJK_INSTALL_H
#define VELNOR_CJK_CJK_INSTALL_H

// Connects the Japanese, Chinese and Thai analyser to the libraries below it
// (the platform's CJK getters and pools, the CJK client dictionaries), which
// reach it through tables of functions. Idempotent and safe to call from
// several threads; libtermkit.so runs it when it is loaded, and tests, the
// plug-in and the engine call it explicitly.

namespace velnor {

void install_cjk_analyser();

}  // namespace velnor

#endif
