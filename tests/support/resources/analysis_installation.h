#ifndef TESTS_SUPPORT_RESOURCES_ANALYSIS_INSTALLATION_H
#define TESTS_SUPPORT_RESOURCES_ANALYSIS_INSTALLATION_H

// A small installation directory of one configuration variant ("std"
// unless said) with every file the kit's chain reads for English, written
// from readable sources: plain-text and HTML intake, language
// identification (english and french), word segmentation, document
// analysis, a tagger over a few words, a remapper, a stem lexicon, a noun
// grouper and "english-pq.config", which marks English as installed.
//
//   Dt  the             Nn  dogs cat park     Vb  barked ran
//   remapper: dogs/Nn -> NOUN, barked/Vb -> VERB
//   stems:    dogs -> dog, barked -> bark, ran -> run
//   grouper:  Dt Nn => NP
//
// Words the tagger lexicon does not know get the model's default tag.

#include "tests/support/platform/resource_tree.h"

#include <string>

namespace velnor_test {

class analysis_installation {
public:
    explicit analysis_installation(const std::string& variant = "std");

    const std::string& root() const { return s_tree.root(); }
    const char* directory() const { return s_tree.root().c_str(); }

    // Writes the files of another variant: its grouper groups "Nn Vb"
    // into the type given, its stem lexicon stems "dogs" to "hound".
    void add_variant(const std::string& variant, const std::string& group_type);
    // Writes (or replaces) a file of the directory.
    void write(const std::string& name, const std::string& bytes);
    void remove(const std::string& name);

private:
    void write_variant(const std::string& variant, const std::string& grouper, const std::string& stems);

    resource_tree s_tree;
};

}  // namespace velnor_test

#endif
