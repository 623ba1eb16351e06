#ifndef VELNOR_CJK_LISP_PARSER_H
#define VELNOR_CJK_LISP_PARSER_H

// The s-expression reader of the grammar and conjugation files.
//
// White space is blank, tab and newline; ';' (or a second comment character)
// starts a comment that runs to the end of the line. A list is '(' elements
// ')'; "()" and the bare atom NIL read as null. An atom is a bare word
// (up to white space, '(', ')', ';' or the end of the file) or a word in
// double or single quotes (up to the same quote). Outside single quotes a
// backslash takes the next character literally, "\t" and "\n" standing for
// tab and newline. A byte above 0x7F starts a character of the file's
// encoding and takes that character's other bytes with it (UTF-8 by its
// lead byte, EUC-JP's 0x8F with two more, other double-byte encodings one
// more), so that a character ending in a byte such as ')' is never cut.
//
// Every failure is resource_wrong_syntax naming the file: "premature end of
// file or string\n" (the file ends inside a list or a quoted atom, or no atom
// can be read where one is expected), "Atom longer than 1023 bytes", and
// "<cell> is not list " / "<cell> is not an atom " for the wrong kind of
// cell, the cell printed short (see print). Lists may nest to any depth:
// nothing here recurses.

#include "kit/foundation/suballocator.h"

#include <cstdio>
#include <string>

namespace velnor {

class lisp_parser {
public:
    // A list cell (car, cdr) or an atom cell (text). Cells live in the
    // parser's arena; a proper list ends in a null cdr.
    struct cell {
        bool is_atom;
        const char* atom;
        cell* car;
        cell* cdr;
    };

    static const unsigned long max_atom_bytes = 1023;

    // `encoding` names the file's encoding ("utf_8", "euc_jp", "big5",
    // "euc_cn"; others read as double-byte); `comment` is a second comment
    // character, 0 for none.
    lisp_parser(const char* path, const char* encoding, char comment = 0);

    lisp_parser(const lisp_parser&) = delete;
    lisp_parser& operator=(const lisp_parser&) = delete;

    // Reads one s-expression; null for NIL and "()".
    cell* s_read_main(std::FILE* file);
    // Skips comments and white space; true when the file has ended.
    bool cha_s_feof(std::FILE* file);

    // Null for null; resource_wrong_syntax for an atom.
    cell* cha_car(const cell* c) const;
    cell* cha_cdr(const cell* c) const;
    // The atom's text; resource_wrong_syntax for a list or null.
    const char* cha_s_atom(const cell* c) const;

    // An atom as its text, a list in parentheses with its elements
    // separated by blanks, null as NIL: the leading pieces (atoms,
    // parentheses, blanks) that fit in fewer than `room` characters.
    // Messages show a cell in fewer than 8.
    static const unsigned long message_room = 8;
    std::string print(const cell* c, unsigned long room = 8192) const;

    const char* path() const { return s_path.c_str(); }

private:
    enum class scheme { utf8, euc_jp, double_byte };

    cell* read_atom(std::FILE* file);
    // Appends c and, for a byte above 0x7F, the other bytes of its
    // character; refuses an atom that grows too long.
    void take_character(std::FILE* file, int c, std::string& atom);
    void take_character_bytes(std::FILE* file, int c, std::string& atom);
    // The character after a backslash ("\t" and "\n" stand for tab and
    // newline), EOF at the end of the file.
    static int escaped(std::FILE* file);
    void skip_white_and_comments(std::FILE* file);
    [[noreturn]] void premature() const;
    [[noreturn]] void wrong_kind(const cell* c, const char* what) const;
    cell* make_list(cell* car);
    cell* make_atom(const std::string& text);

    std::string s_path;
    scheme s_scheme;
    char s_comment;
    suballocator s_sub;
};

}  // namespace velnor

#endif
