#ifndef TOOLS_WRITERS_FSM_IMAGE_WRITER_H
#define TOOLS_WRITERS_FSM_IMAGE_WRITER_H

// Compiles a small readable description of a finite-state index into the
// big-endian image that velnor::fsmindex reads, so that tests never carry
// opaque binaries. Also offers helpers that damage an image on purpose.
//
// Description format: one directive per line, '#' starts a comment.
//
//   layout narrow|wide        narrow: byte 5 = 0, 3-byte pointers (default);
//                             wide: byte 5 = 1, 4-byte pointers
//   pointer-width 3|4         override the pointer width alone (broken files)
//   base N                    base location B of the table block (default 92)
//   order code-first|fillers-first   symbol layout, bit 7 of byte 51
//                             (default code-first)
//   dense-index plain|range|offsets|range+offsets
//                             bits 6 and 5 of byte 51 (default plain)
//   dense N [keep K] [open]   states with N or more ordinary arcs store them
//                             in a dense table behind a TABLELABEL arc; the K
//                             highest arcs are also kept as explicit arcs
//                             after it (default: no dense tables). open: the
//                             last arc of such a state carries bit 1 and the
//                             0 of an empty arc list stands where a further
//                             arc would begin
//   jumps inline|one|two|absolute
//                             identical arc-list tails are written once and
//                             reached by jumps of that kind (default inline:
//                             nothing is shared)
//   start-via-jump            the start-state position holds an absolute
//                             jump to the entry label
//   optional-tables           bit 0 of byte 34 with two small tables A and B
//   alphatables narrow        clear bit 1 of byte 34; the charset code tables
//                             are then written in little-endian order, which
//                             is what a little-endian host reads unconverted
//   set FIELD VALUE           header or coding value: L0 J1 J2 JA ESC TABLE
//                             EPS NID INSTR LIMIT FLAGS W TYPE MAXFILL
//                             (LIMIT is the diacritic limit D, FLAGS the
//                             initial flag register, TYPE the type byte)
//   function-count N          count byte of the start-state function table
//                             (default: the largest start-state code used)
//   misalign-start-block      place start-state block 0 at a location that is
//                             2 mod 4
//   special NAME[=CODE[/FILL]] ...   special symbols of the *DIACRITICS* mode
//                             block (*TAGSEP* EOS TB *TYPE* *LEFT* ... *END*)
//   alphabet CHARS            one symbol per character (UTF-8), fillers 0
//   char C=CODE[/FILL]        one character with an explicit code
//   tag NAME[=CODE[/FILL]] ...   symbols of the TAGMODE block, in this order
//   mode NAME SYMBOL=CODE[/FILL] ...   an extra mode block
//   omit-mode NAME            leave out the TAGMODE or *DIACRITICS* block
//   machine CODE...           start a machine (start-state block) serving the
//                             given start-state codes (numbers or names such
//                             as analyzer); a first machine serving 12 exists
//                             implicitly when words come before any machine
//   word WORD -> TAG...       acceptor path(s): the word's symbols, then EOS
//                             (TB when EOS is absent) and *END* when present,
//                             *TAGSEP* and the tag, whose chain is always its
//                             code byte then its ESC bytes (the tag lookups
//                             read it so in either symbol layout).
//                             Inside WORD, {U.f.v} is the INSTR label with the
//                             flag operand of feature f and value v, and {@N}
//                             a raw label of code N (a plain diacritic when
//                             N < LIMIT). "->" alone (no tags) is allowed.
//   word WORD                 a raw path: the word's labels alone, the last
//                             one marked as the end of an accepted path
//   path PAIR...              transducer path (implicit machine: analyzer).
//                             A PAIR is IN:OUT, or X alone for X:X; each side
//                             is a character of the alphabet, {U+XXXX} (the
//                             alphabet's character of that code point), a
//                             special symbol, a tag, {@N} (raw byte N) or 0
//                             (empty side). Sides are written in the image's symbol
//                             layout and paired byte by byte, the shorter one
//                             padded with empty bytes: x:x is the label x, x:y
//                             the labels x NID y, x:0 the labels x NID EPS, 0:y
//                             the labels EPS y (NID and EPS must be set). A
//                             token {U.f.v} is the INSTR label with its
//                             operand on the first side. The last label ends
//                             the accepted path. EOS is not added: write it
//                             (EOS:0) where forward lookups are to read it.
//                             In a machine with paths NID is always the first
//                             arc of its state, and unused slots of dense
//                             tables are placeholders (TABLELABEL).
//   group TAG... => TYPE [CONTEXT...]
//                             grouper pattern (implicit machine: grouper): the
//                             tags in the image's layout, *TYPE*, the type
//                             name (a tag, chain code byte first) and, when
//                             given, the contexts: *LEFT* *RIGHT* *LEFT-NOT*
//                             *RIGHT-NOT* become their context labels, every
//                             other token (tags, *END*, {@N}) its symbol. The
//                             tags of a left context are written nearest
//                             first, as they are matched on the reversed tag
//                             string. The last label ends the accepted path,
//                             so a context word with nothing after it carries
//                             the final bit itself. Grouper indexes have
//                             *TYPE*, so they need a tag OTHERSYMBOL or a
//                             machine serving analyzer.
//
// Groups (path and group lines): "(" ... ")" takes what it encloses once,
// ")?" zero or one time, ")*" zero or more, ")+" one or more times; "|"
// separates alternatives inside a group, and groups nest. So
//   path ( a | b )+ 0:{@48} EOS:0
// reads any run of a and b and writes a blank after it. In these lines the
// pairs of the characters themselves are written "(:(", "):)" and "|:|". A
// loop whose labels all read no input (x:0 sides, diacritics) is written as
// given: the lookups stop such a machine when they walk it.
//
// Extending: the lines of a machine become one nondeterministic graph of
// label paths (path_graph in the .cpp), made deterministic (so a machine
// without loops is the trie of its lines) and laid out by the encoder with
// its jumps, sharing and dense tables; an arc into a state already written
// (a loop) is a jump back to it. A new kind of line only has to be turned
// into its label sequence and added.
//
// Symbols without a code are numbered 4 apart in declaration order, starting
// after ESC and TABLELABEL and skipping codes given explicitly; after code
// 252 the numbering starts again with one filler (ESC byte), then two, and
// so on. Defaults: L0 = 32, J1 = 1, J2 = 16, JA = 24,
// INSTR = 32, LIMIT = 40, ESC = 40, TABLE = 44, EPS and NID absent (1),
// W = (256 - L0) / 4.
//
// Choices this writer makes where the format leaves them open:
// - the entry label of a start state is the byte L0 (no flag bits);
// - every "not read" header field is 0, except that B is written at byte 3
//   (narrow) or byte 7 (wide) only; the 32-bit field at 0 of a wide file is 0;
// - the FSM block starts with one 0 byte, the sink that jumps of empty
//   destinations and of the unused slots of plain dense tables point to;
//   an unused dense slot is labelled with the table's first code (so it never
//   matches) and reaches the sink;
// - dense tables with a range byte or an offset index are stored after the
//   tree and reached by an absolute jump; plain dense tables stand inline;
// - the dictionary-code table has max-filler + 1 rows of W entries;
// - a charset block that holds no character has lo = 1, hi = 0, 0 entries.

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace lexicon_test {

struct image_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct symbol_code {
    std::uint8_t code = 0;      // code byte, multiple of 4
    std::uint16_t fillers = 0;  // number of ESC bytes
    std::uint16_t word() const { return static_cast<std::uint16_t>((code << 8) | fillers); }
};

struct fsm_image {
    std::vector<std::uint8_t> bytes;
    // File offsets of the structures, by name: "table", "fsm",
    // "start-block.N", "start-vector", "function-table", "string-space",
    // "mode-table", "mode-block.NAME", "dict-table", "charset.N",
    // "charset-codes.N", "pointer-table-1", "pointer-table-2", "table-a",
    // "table-b".
    std::map<std::string, std::size_t> where;
    std::map<std::string, symbol_code> symbols;  // every named symbol
    std::map<std::uint32_t, symbol_code> chars;  // alphabet by code point
    std::uint8_t base = 92;
    bool code_first = true;
    std::uint8_t esc = 0;

    std::size_t at(const std::string& name) const;
    symbol_code symbol(const std::string& name) const;
    std::uint8_t code(const std::string& name) const { return symbol(name).code; }
    // Location (as stored in the file) of a file offset inside the table block.
    std::uint16_t location_of(std::size_t file_offset) const;

    // Editing helpers for broken images.
    void put8(std::size_t offset, std::uint8_t v);
    void put16(std::size_t offset, std::uint16_t v);
    void put32(std::size_t offset, std::uint32_t v);
    std::uint16_t get16(std::size_t offset) const;
    std::uint32_t get32(std::size_t offset) const;
    fsm_image truncated(std::size_t length) const;

    std::string data() const { return std::string(bytes.begin(), bytes.end()); }
};

// Compiles a description; throws image_error naming the line on a mistake
// ("line 7: unknown symbol q").
fsm_image write_fsm_image(const std::string& description);

// A code string written the way string_to_codes writes it, for checks:
// each name is a symbol of the image (single characters are alphabet
// symbols), laid out in the image's symbol order; a NUL ends it.
std::vector<std::uint8_t> code_string(const fsm_image& image, const std::vector<std::string>& names);

}  // namespace lexicon_test

#endif
