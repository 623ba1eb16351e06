#ifndef VELNOR_CJK_TAG_TABLE_H
#define VELNOR_CJK_TAG_TABLE_H

// The part-of-speech tags of the CJK and Thai analyser, read from a grammar
// file of nested classes in s-expression syntax:
//
//     (Noun (Nn+G) (Nn+Kata%))
//     (Case/C (Case+G))
//
// Entries are numbered in the order the file defines them, depth first,
// after entry 0, the root "BOS/EOS". A trailing '%' sets the percent flag
// (inherited by sub-classes); the text after a '/' is the class's suffix
// (inherited too). With each tag the table keeps the language's head-marking
// flags.

#include "kit/cjk/lisp_parser.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace velnor {

// The tags that the tagger and the stemmer treat as head-marking, and the
// tags that allow the word grouper, for one language. The built-in lists
// cover "japanese", "simplified-chinese" (also used for
// "traditional-chinese") and "thai"; other languages start with empty lists.
class head_marking_table {
public:
    explicit head_marking_table(const char* language);
    virtual ~head_marking_table();

    // Exact, case-sensitive membership.
    bool is_tagger_head_marking_tag(const char* name) const;
    bool is_stemmer_head_marking_tag(const char* name) const;
    bool apply_word_grouper(const char* name) const;

    void add_tagger_tag_table(const char* name);
    void add_stemmer_tag_table(const char* name);
    void add_grouper_tag_table(const char* name);

    const char* language() const { return s_language.c_str(); }

private:
    std::string s_language;
    std::unordered_set<std::string> s_tagger;
    std::unordered_set<std::string> s_stemmer;
    std::unordered_set<std::string> s_grouper;
};

class tag_table : public cache_element_interface, public serial_numbered {
public:
    static const unsigned long max_entries = 4096;
    static const unsigned long max_sub_classes = 255;

    struct entry {
        std::string name;
        // Open tag character, '^', the name's bytes, close tag character:
        // the form in which lexicons and transducers carry tags.
        std::vector<character> lookup_name;
        // The name before its first '+' as characters (the kit's UTF-8
        // decoder): the tag the CJK stages give a unit it heads.
        std::vector<character> main_tag;
        // The indices from the top-level class down to this entry.
        std::vector<unsigned short> path;
        // The direct sub-classes.
        std::vector<unsigned short> daughters;
        std::string suffix;
        bool has_suffix = false;
        std::uint8_t percent = 0;
        std::uint8_t numeral = 0;  // the name begins with "Num"
        std::uint8_t tagger = 0;   // NOT a tagger head-marking tag
        std::uint8_t stemmer = 0;  // NOT a stemmer head-marking tag
        std::uint8_t grouper = 0;  // allows the word grouper
    };

    // Reads the grammar file. resource_load_failure when it cannot be
    // opened; resource_wrong_syntax naming it when it is malformed.
    tag_table(const char* path, const char* language);
    ~tag_table() override;

    tag_table(const tag_table&) = delete;
    tag_table& operator=(const tag_table&) = delete;

    // Replaces the entries with those of the grammar file.
    void cha_read_grammar(const char* path);

    // The first entry, in table order, that the tag matches (match_tag);
    // assertion_failure `Tag "<tag>" does not belong to the tag set` when
    // none does.
    unsigned long get_pos_index(const text& tag) const;
    unsigned long get_pos_index(const char* tag) const;

    // A tag matches a name equal to it, or whose part before its first '+'
    // is equal to it ("Nn" matches "Nn+G"; "Nn+G" only "Nn+G"). A tag
    // character above 0x7F matches nothing.
    static bool match_tag(const text& tag, const char* name);
    static bool match_tag(const char* tag, const char* name);

    // The defined entries, the root included.
    unsigned long size() const { return s_entries.size(); }
    // The entries plus the end entry.
    unsigned long entry_count() const { return s_entries.size() + 1; }
    // Entry `pos`; resource_mangled "Part of speech <pos> is outside the
    // tag table" (naming the file) for a number that names no entry.
    const entry& at(unsigned long pos) const {
        if (pos >= s_entries.size())
            refuse_position(pos);
        return s_entries[pos];
    }
    text lookup_name(unsigned long pos) const;

    // Indices of the tags that the guesser uses, 0 when absent.
    unsigned long get_nn_g_index() const { return s_nn_g; }
    unsigned long get_space_index() const { return s_space; }
    unsigned long get_katakana_pos_index() const { return s_katakana; }
    unsigned long get_ascii_index() const { return s_ascii; }
    unsigned long get_unknown_tag_index() const { return s_unknown; }

    const head_marking_table& head_marking() const { return s_head_marking; }
    const char* path() const { return s_path.c_str(); }

private:
    [[noreturn]] void refuse_position(unsigned long pos) const;
    struct open_class;
    // Numbers a top-level class and its sub-classes, depth first.
    void read_class_tree(lisp_parser& parser, const lisp_parser::cell* top, open_class& root);
    // Makes the entry of one class under `parent` and opens it.
    void add_class(lisp_parser& parser, const lisp_parser::cell* cls, open_class& parent,
                   std::vector<open_class>& open);
    [[noreturn]] void refuse(const std::string& message) const;

    std::string s_path;
    head_marking_table s_head_marking;
    std::vector<entry> s_entries;
    unsigned long s_nn_g = 0;
    unsigned long s_space = 0;
    unsigned long s_katakana = 0;
    unsigned long s_ascii = 0;
    unsigned long s_unknown = 0;
};

// The encoding of a language's CJK resource files: "euc_jp" for
// "japanese", "big5" for "traditional-chinese", "euc_cn" for
// "simplified-chinese", "utf_8" for any other language.
const char* cha_input_encoding(const char* language);

}  // namespace velnor

#endif
