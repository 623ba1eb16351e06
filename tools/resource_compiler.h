#ifndef TOOLS_RESOURCE_COMPILER_H
#define TOOLS_RESOURCE_COMPILER_H

// The resource compiler: a directory of readable sources in, the files of an
// installation directory out, made with the writers the tests use.
//
// Each source file gives the installation file(s) named after it; its
// suffix says how:
//
//   NAME.fsm      a finite-state description (the FSM image writer's
//                 format, tools/writers/fsm_image_writer.h) -> NAME.
//                 Two lines of the compiler's own come first where needed:
//                   define X TOKEN...   $X in later lines stands for the tokens
//                   charset X ITEM...   $X stands for "( c1 | c2 | ... )",
//                                       one of the characters of the items:
//                                       characters as they stand, U+XXXX,
//                                       U+XXXX-U+YYYY (a range), or
//                                       CLASS:U+XXXX-U+YYYY, the characters
//                                       of the range in one of the kit's
//                                       classes: letter (letters and
//                                       combining marks), digit, upper
//                                       (upper-case letters) or lower (the
//                                       other letters and marks); not:CHARS
//                                       takes characters out of the items
//                                       before it. Those not in the
//                                       alphabet yet are added to it.
//                   also NAME...        the same image is written under
//                                       these names too
//   NAME.model    a tagger model in text form -> NAME (see compile_model)
//   P.words       a word list -> P.tagger-lexicon, P.stemmer,
//                 P.tagged-stemmer, P.multiword, P.abbrev (see compile_words).
//                 Its tags are the tagger's: those of the model P.hmm.model
//                 when the directory holds one, else the kit's English tags
//                 (the ones the sample's model declares); a stem holds no '='.
//                 Its words and stems are written in the normal form the
//                 kit reads documents of P's language in (P is
//                 LANGUAGE-VARIANT): decomposed, or compatibility-composed
//                 for Japanese and Chinese, as the stages look them up.
//                 An entry "*ENDING | TAG=*TAIL..." is an ending: a word
//                 that the list does not hold with TAG, ending in ENDING
//                 after two or more lower-case letters, gets those letters
//                 and TAIL as its stem in the tagged stemmer ("*ied |
//                 Vbd=*y"); of two endings of one tag where one is the
//                 other with a letter in front, the longer decides.
//   P.dictionary  CJK dictionary words and the connection costs between
//                 them -> P.pat, P.index, P.matrix and P.matrix-table, with
//                 the tags of P.grammar and the conjugation types of
//                 P.cforms.utf8 (see compile_dictionary)
//   NAME.utf8     UTF-8 text -> NAME in the encoding of the CJK files of the
//                 language that NAME begins with (conjugation tables)
//   L.catalog     a name catalog -> L.nc, one entry per line
//                 (tools/writers/name_catalog_writer.h, parse_catalog_source):
//                   language NAME              case-sensitive yes|no
//                   white KEY...               break KEY...   (map keys:
//                                              hexadecimal code points or
//                                              ranges a-b)
//                   CANONICAL|VARIANT|CATEGORY|TYPE[|yes|no]
//                 the last "yes" for an entry only queries find; a variant
//                 with an unescaped '*' is a wildcard pattern
//   L.engine      the entity engine's other files of language L (the kit's
//                 "pq" files, the groupers' taggers and grammars, the
//                 engine's configurations, normalisers' lexicons), in
//                 sections. A section begins with a line
//                   === FORM NAME...
//                 and holds the lines up to the next such line (blank and
//                 '#' lines at its end left out); it is compiled as FORM
//                 says and written under each NAME:
//                   text    copied as it stands (markup configurations),
//                           lines that begin with '#' left out
//                   fsm     a finite-state description, as in NAME.fsm
//                   model   a tagger model, as in NAME.model
//                   stems   a normaliser's stemmer lexicon: lines
//                           "WORD FORM", WORD normalised to FORM
//                 Before the first section only blank and '#' lines.
//   anything else is copied as it stands (markup configurations, grammars,
//   matrices and connection tables, which are text already).
//
// A source that cannot be read or parsed stops the compiler with its file,
// line and reason, before anything is written. Files are written to a
// temporary name and renamed when complete, so a failure leaves no
// half-written resource behind.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace resource_compiler {

// "FILE:LINE: REASON" (line 0: "FILE: REASON").
class source_error : public std::runtime_error {
public:
    source_error(const std::string& file, int line, const std::string& reason);
    const std::string& file() const { return s_file; }
    int line() const { return s_line; }
    const std::string& reason() const { return s_reason; }

private:
    std::string s_file;
    int s_line;
    std::string s_reason;
};

struct compiled_file {
    std::string name;    // in the installation directory
    std::string bytes;
    std::string source;  // the source file it was made from
};

// The text of another source of the same directory by name; throws
// source_error when there is none.
using source_reader = std::function<std::string(const std::string& name)>;

// Every output of one source file.
std::vector<compiled_file> compile_source(const std::string& name, const std::string& text,
                                          const source_reader& sibling);

// Every output of every regular file of the directory, in name order. Two
// sources that make the same file are refused.
std::vector<compiled_file> compile_directory(const std::string& source_dir);

// Writes the files into the directory (made when missing): each to a
// temporary name first, renamed when complete. Throws std::runtime_error
// naming the file when one cannot be written; what was renamed before stays.
void install(const std::vector<compiled_file>& files, const std::string& install_dir);

// The parts, for tests and for the command line.
// The image; the names of the further files that the source asks for with
// "also" are appended to `also` when given.
std::string compile_fsm(const std::string& file, const std::string& text, std::vector<std::string>* also = nullptr);
std::string compile_model(const std::string& file, const std::string& text);
// The tags are checked against those of the model P.hmm.model that
// `sibling` gives, or the kit's English tags when it gives none.
std::vector<compiled_file> compile_words(const std::string& file, const std::string& text,
                                         const source_reader& sibling);
std::string compile_catalog(const std::string& file, const std::string& text);
std::vector<compiled_file> compile_engine(const std::string& file, const std::string& text);
std::vector<compiled_file> compile_dictionary(const std::string& file, const std::string& text,
                                              const source_reader& sibling);

}  // namespace resource_compiler

#endif
