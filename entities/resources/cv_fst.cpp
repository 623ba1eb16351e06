/*
 * Reads a word's stems from a named lexicon file by running the kit's word stemming over a
 * one-word document built with the adapters. The constructor makes the platform from the allocator
 * and accessor members, which the header declares ahead of it, so both exist before it is made.
 */
#include "entities/resources/cv_fst.h"

#include "kit/analysis/word_stemming.h"

#include <memory>

CvFST::CvFST(const char* directory)
    : m_accessor(directory),
      m_platform(velnor::make_platform(m_allocator, m_accessor, velnor::multithreading_option)),
      m_directory(directory ? directory : "") {}

CvFST::~CvFST() { velnor::delete_platform(m_platform); }

// Recursion visits each alternative's whole chain before the outer term's next term.
void CvFST::addStrings(CvPQStringList& out, const velnor::term* t) {
    for (; t != nullptr; t = t->next()) {
        out.addString(t->name());
        for (const velnor::term* u = t->alternative(); u != nullptr; u = u->next())
            addStrings(out, u);
    }
}

void CvFST::lookup(const CvPQString& word, const char* lexicon_file, const char* language, CvPQStringList& out) {
    // An empty word has no term to stem.
    if (word.length() == 0)
        return;
    cv_document_analysis analysis(*m_platform, m_allocator, language, word);
    cv_resource_configuration configuration(lexicon_file, language, m_directory.c_str());
    cv_case_normalizer normalizer(analysis.get_platform(), analysis.the_term());
    // Declared after the analysis, configuration and normaliser, so the stage is deleted before
    // the objects it reads.
    std::unique_ptr<velnor::word_stemming_interface, void (*)(velnor::word_stemming_interface*)> stage(
        velnor::make_word_stemming(configuration, analysis, normalizer, false, true, velnor::character('#'), nullptr),
        velnor::delete_word_stemming);
    // A word the lexicon does not know comes back as a copy of itself, not
    // found: it has no reading.
    const velnor::term* first = stage->first_term(analysis.the_sentence());
    if (first != nullptr && stage->found(first))
        addStrings(out, first);
}
