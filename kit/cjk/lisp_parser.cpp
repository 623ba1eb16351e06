/*
 * Reads s-expressions straight from a FILE stream one byte at a time, pushing one byte back to
 * stop before a delimiter, and builds the cells in the parser's suballocator, so every cell and
 * atom lives as long as the parser. s_read_main keeps an explicit stack of open lists instead of
 * recursing, and appends each element through its list's tail. The encoding scheme chosen at
 * construction decides only how many bytes a character above 0x7F takes. The accessors and print
 * work on finished cells; failures go through premature or wrong_kind as resource_wrong_syntax.
 */
#include "kit/cjk/lisp_parser.h"

#include "kit/foundation/failure.h"

#include <cstring>
#include <vector>

namespace velnor {

namespace {

bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

lisp_parser::lisp_parser(const char* path, const char* encoding, char comment)
    : s_path(path ? path : ""), s_scheme(scheme::double_byte), s_comment(comment), s_sub(1024, 2.0f) {
    // Any name other than utf_8 or euc_jp, and a null name, keeps the double-byte scheme.
    const std::string e = encoding ? encoding : "";
    if (e == "utf_8")
        s_scheme = scheme::utf8;
    else if (e == "euc_jp")
        s_scheme = scheme::euc_jp;
}

void lisp_parser::premature() const {
    throw resource_wrong_syntax("premature end of file or string\n", s_path.c_str());
}

void lisp_parser::wrong_kind(const cell* c, const char* what) const {
    // The cell is shown in fewer than message_room characters; for (V5 ((STEMFORM u))) the message
    // starts with "(V5 ((" because the piece "STEMFORM" would reach 14.
    const std::string shown = print(c, message_room) + what;
    throw resource_wrong_syntax(shown.c_str(), s_path.c_str());
}

lisp_parser::cell* lisp_parser::make_list(cell* car) {
    cell* c = static_cast<cell*>(s_sub.allocate(sizeof(cell)));
    c->is_atom = false;
    c->atom = nullptr;
    c->car = car;
    c->cdr = nullptr;
    return c;
}

lisp_parser::cell* lisp_parser::make_atom(const std::string& t) {
    char* copy = static_cast<char*>(s_sub.allocate(t.size() + 1));
    std::memcpy(copy, t.c_str(), t.size() + 1);
    cell* c = static_cast<cell*>(s_sub.allocate(sizeof(cell)));
    c->is_atom = true;
    c->atom = copy;
    c->car = nullptr;
    c->cdr = nullptr;
    return c;
}

void lisp_parser::skip_white_and_comments(std::FILE* file) {
    for (;;) {
        int c = std::getc(file);
        if (c == EOF)
            return;
        if (is_white(c))
            continue;
        // The comment character is compared as unsigned char because getc returns bytes as 0 to
        // 255, while a plain char above 0x7F may be negative.
        if (c == ';' || (s_comment != 0 && c == static_cast<unsigned char>(s_comment))) {
            // The newline is consumed along with the comment; an end of file inside a comment
            // simply ends the skipping.
            while (c != EOF && c != '\n')
                c = std::getc(file);
            continue;
        }
        std::ungetc(c, file);
        return;
    }
}

bool lisp_parser::cha_s_feof(std::FILE* file) {
    skip_white_and_comments(file);
    int c = std::getc(file);
    if (c == EOF)
        return true;
    std::ungetc(c, file);
    return false;
}

int lisp_parser::escaped(std::FILE* file) {
    const int c = std::getc(file);
    // Only t and n are translated; any other byte, including a quote, a backslash or EOF, comes
    // back unchanged.
    return c == 't' ? '\t' : c == 'n' ? '\n' : c;
}

void lisp_parser::take_character(std::FILE* file, int c, std::string& atom) {
    take_character_bytes(file, c, atom);
    // Checked after the whole character is appended, so a 1023-byte atom is accepted and one more
    // byte throws.
    if (atom.size() > max_atom_bytes)
        throw resource_wrong_syntax("Atom longer than 1023 bytes", s_path.c_str());
}

void lisp_parser::take_character_bytes(std::FILE* file, int c, std::string& atom) {
    atom.push_back(static_cast<char>(c));
    if (c < 0x80)
        return;
    if (s_scheme == scheme::utf8) {
        // The lead byte tells the length; only continuation bytes belong to
        // the character, so a broken sequence never takes a ')' with it.
        int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        for (; more > 0; --more) {
            int next = std::getc(file);
            if (next == EOF)
                return;
            if ((next & 0xC0) != 0x80) {
                std::ungetc(next, file);
                return;
            }
            atom.push_back(static_cast<char>(next));
        }
        return;
    }
    // Legacy double-byte encodings: the trail byte may be any byte (Big5
    // uses 0x40 to 0x7E), so it is taken as it stands.
    int more = s_scheme == scheme::euc_jp && c == 0x8F ? 2 : 1;
    for (; more > 0; --more) {
        int next = std::getc(file);
        if (next == EOF)
            return;
        atom.push_back(static_cast<char>(next));
    }
}

lisp_parser::cell* lisp_parser::read_atom(std::FILE* file) {
    std::string atom;
    int c = std::getc(file);
    // An atom cannot start with a delimiter, white space or the end of the file; each of these is
    // reported as a premature end.
    if (c == EOF || c == '(' || c == ')' || c == ';' || is_white(c))
        premature();
    if (c == '"' || c == '\'') {
        const int quote = c;
        for (;;) {
            c = std::getc(file);
            if (c == EOF)
                premature();
            if (c == quote)
                break;
            // Inside single quotes a backslash is an ordinary byte; inside double quotes a
            // backslash at the end of the file is premature.
            if (c == '\\' && quote == '"' && (c = escaped(file)) == EOF)
                premature();
            take_character(file, c, atom);
        }
        return make_atom(atom);
    }
    for (;;) {
        // A bare atom that ends with a backslash at the end of the file just ends, keeping what
        // was read.
        if (c == '\\' && (c = escaped(file)) == EOF)
            break;
        take_character(file, c, atom);
        c = std::getc(file);
        if (c == EOF)
            break;
        if (c == '(' || c == ')' || c == ';' || is_white(c)) {
            std::ungetc(c, file);
            break;
        }
    }
    // Only a bare NIL is null; a quoted "NIL" has already returned through make_atom and stays an
    // atom.
    if (atom == "NIL")
        return nullptr;
    return make_atom(atom);
}

lisp_parser::cell* lisp_parser::s_read_main(std::FILE* file) {
    // The lists being read, innermost last: the first and the last cell of
    // each (null while it is empty).
    struct open_list {
        cell* head;
        cell* tail;
    };
    std::vector<open_list> open;
    for (;;) {
        skip_white_and_comments(file);
        int c = std::getc(file);
        if (c == EOF)
            premature();
        cell* value;
        // A new open list starts empty; cells are added to it only as its elements arrive.
        if (c == '(') {
            open.push_back(open_list{nullptr, nullptr});
            continue;
        }
        if (c == ')') {
            // A ')' with no open list is reported as a premature end.
            if (open.empty())
                premature();
            // The closed list becomes a value for its parent; "()" has a null head, so it reads as
            // null, just like NIL.
            value = open.back().head;
            open.pop_back();
        } else {
            std::ungetc(c, file);
            value = read_atom(file);
        }
        // With no list open, the value is the whole expression, whether it is an atom or the list
        // just closed.
        if (open.empty())
            return value;
        cell* element = make_list(value);
        // Appending through the tail keeps each list in reading order without walking it.
        if (open.back().tail)
            open.back().tail->cdr = element;
        else
            open.back().head = element;
        open.back().tail = element;
    }
}

lisp_parser::cell* lisp_parser::cha_car(const cell* c) const {
    if (!c)
        return nullptr;
    // An atom has no car or cdr; asking for one throws with the cell shown.
    if (c->is_atom)
        wrong_kind(c, " is not list ");
    return c->car;
}

lisp_parser::cell* lisp_parser::cha_cdr(const cell* c) const {
    if (!c)
        return nullptr;
    if (c->is_atom)
        wrong_kind(c, " is not list ");
    return c->cdr;
}

const char* lisp_parser::cha_s_atom(const cell* c) const {
    if (!c || !c->is_atom)
        wrong_kind(c, " is not an atom ");
    return c->atom;
}

std::string lisp_parser::print(const cell* c, unsigned long room) const {
    std::string out;
    // The lists being printed, innermost last: the cell whose element was
    // printed last, or the list itself before its first element.
    struct open_list {
        const cell* at;
        bool started;
    };
    std::vector<open_list> open;
    // Pieces go in whole while the text stays below the room; the first
    // that does not fit ends the print.
    auto put = [&](const char* piece) {
        const unsigned long length = std::strlen(piece);
        // The >= keeps the text strictly shorter than room.
        if (out.size() + length >= room)
            return false;
        out += piece;
        return true;
    };
    auto emit = [&](const cell* e) {
        if (!e)
            return put("NIL");
        if (e->is_atom)
            return put(e->atom);
        open.push_back(open_list{e, false});
        return put("(");
    };
    bool fits = emit(c);
    while (fits && !open.empty()) {
        open_list& l = open.back();
        // Before its first element, the list cell itself holds the first element; after that, the
        // next one is the cdr of the cell printed last.
        const cell* element = l.started ? l.at->cdr : l.at;
        if (!element) {
            fits = put(")");
            open.pop_back();
            continue;
        }
        // The blank goes between elements, never before the first; a blank that does not fit ends
        // the print.
        if (l.started && !put(" "))
            break;
        l.at = element;
        l.started = true;
        fits = emit(element->car);
    }
    return out;
}

}  // namespace velnor
