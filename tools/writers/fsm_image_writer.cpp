/*
 * Turns a finite-state description into a binary image: a 92-byte header, a table block and an FSM
 * block. parse reads the directives into a model, and resolve gives each symbol a code byte and a
 * count of ESC fillers. machine_trie turns a machine's lines into label sequences, a
 * nondeterministic graph with groups as empty moves, then a deterministic one. The encoder writes
 * each state's arcs into the FSM block, sharing equal tails through jumps and leaving placeholders
 * that drain fills in. The table writers then lay out start blocks, modes, alphabet and pointer
 * tables, addressed by 16-bit locations counted from the model's base.
 */
#include "tools/writers/fsm_image_writer.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>

namespace lexicon_test {

namespace {

// Every error is an image_error; parse and machine_trie put the description's line number in front
// of the message.
[[noreturn]] void fail(const std::string& what) { throw image_error(what); }

std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// A lead byte that fits none of the one-, two- or three-byte patterns counts as the lead of four;
// only a sequence cut off by the end of the string is refused.
std::vector<std::uint32_t> utf8_decode(const std::string& s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        std::size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else { cp = c & 0x07; n = 4; }
        if (i + n > s.size())
            fail("bad UTF-8 in \"" + s + "\"");
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Base 0 reads "0x1F" as 31 and a leading 0 as octal; the whole word must be used, so "12a" fails.
// std::stoul's invalid_argument and out_of_range both derive from std::logic_error and give the
// same message.
unsigned long number(const std::string& s) {
    try {
        std::size_t used = 0;
        unsigned long v = std::stoul(s, &used, 0);
        if (used != s.size())
            fail("not a number: " + s);
        return v;
    } catch (const std::logic_error&) {
        fail("not a number: " + s);
    }
}

// "NAME" or "NAME=CODE[/FILL]"
struct declared {
    std::string name;
    // Without an explicit code, resolve hands one out.
    bool explicit_code = false;
    symbol_code code;
};

// The '=' is looked for from the second character, so a name such as "=" stays a name. "a=48/1"
// gives code 48 with one filler; only the low 8 bits of the code and 16 bits of the fillers are
// kept.
declared parse_declared(const std::string& token) {
    declared d;
    std::size_t eq = token.find('=', 1);
    if (eq == std::string::npos) {
        d.name = token;
        return d;
    }
    d.name = token.substr(0, eq);
    std::string rest = token.substr(eq + 1);
    std::size_t slash = rest.find('/');
    d.explicit_code = true;
    d.code.code = static_cast<std::uint8_t>(number(rest.substr(0, slash)));
    if (slash != std::string::npos)
        d.code.fillers = static_cast<std::uint16_t>(number(rest.substr(slash + 1)));
    return d;
}

// Named functions map to fixed numbers, "grouper" and "max-grouper" both to 62; any other word
// must be a number.
int start_code_of(const std::string& s) {
    static const std::map<std::string, int> names = {
        {"main", 1},          {"analyzer", 12},      {"text-normalizer", 26}, {"stemmer", 27},
        {"tokenizer", 28},    {"class-lexicon", 60}, {"class-guesser", 61},   {"grouper", 62},
        {"max-grouper", 62},  {"subgrouper", 63},    {"generator", 23}};
    auto it = names.find(s);
    if (it != names.end())
        return it->second;
    return static_cast<int>(number(s));
}

struct word_line {
    // Plain lines come from "word", path lines are transducer pairs, group lines are grouper
    // patterns.
    enum kinds { plain, path, group } kind = plain;
    int line = 0;  // in the description, for messages
    std::string word;
    bool acceptor = false;  // has "->"
    std::vector<std::string> tags;
    std::vector<std::string> tokens;  // path and group lines
};

// The function numbers the machine starts for, and its lines in description order.
struct machine {
    std::vector<int> start_codes;
    std::vector<word_line> words;
};

struct mode_decl {
    std::string name;
    std::vector<declared> symbols;
};

// Everything the description declares, filled in by parse_directive and read by resolve and the
// writers.
struct model {
    bool wide = false;
    int pointer_width = 0;  // 0: from layout
    // The location of the table block's first byte; 92, the header's size, makes locations equal
    // file offsets.
    std::uint8_t base = 92;
    bool code_first = true;
    bool dense_range = false, dense_offsets = false;
    int dense_min = 0, dense_keep = 0;
    bool dense_open = false;
    enum { inline_jumps, one_jumps, two_jumps, absolute_jumps } jumps = inline_jumps;
    bool start_via_jump = false;
    bool optional_tables = false;
    bool wide_alphatables = true;
    bool misalign = false;
    // -1 makes the function table as long as the largest start code.
    int function_count = -1;
    // "set NAME VALUE" overrides; resolve reads the names it knows and ignores the rest.
    std::map<std::string, unsigned long> set;
    std::vector<declared> specials;
    // Code point and declaration in declaration order, the order in which resolve numbers them.
    std::vector<std::pair<std::uint32_t, declared>> alphabet;
    std::vector<declared> tags;
    std::vector<mode_decl> modes;
    std::set<std::string> omitted;
    std::vector<machine> machines;
};

// One directive line (its words w, the first naming the directive) into
// the model.
void parse_directive(model& m, const std::vector<std::string>& w, int number_of_line) {
    // Unknown directives and missing words fail; words past those a directive reads are ignored,
    // except after "dense".
    const std::string& d = w[0];
    auto need = [&](std::size_t n) {
        if (w.size() < n)
            fail("line " + std::to_string(number_of_line) + ": too few words for " + d);
    };
    if (d == "layout") {
        need(2);
        if (w[1] == "wide") m.wide = true;
        else if (w[1] == "narrow") m.wide = false;
        else fail("layout " + w[1]);
    } else if (d == "pointer-width") {
        need(2);
        m.pointer_width = static_cast<int>(number(w[1]));
    } else if (d == "base") {
        need(2);
        m.base = static_cast<std::uint8_t>(number(w[1]));
    } else if (d == "order") {
        need(2);
        if (w[1] == "code-first") m.code_first = true;
        else if (w[1] == "fillers-first") m.code_first = false;
        else fail("order " + w[1]);
    } else if (d == "dense-index") {
        need(2);
        // "range+offsets" sets both flags, "plain" neither; any other word fails.
        m.dense_range = w[1] == "range" || w[1] == "range+offsets";
        m.dense_offsets = w[1] == "offsets" || w[1] == "range+offsets";
        if (!m.dense_range && !m.dense_offsets && w[1] != "plain")
            fail("dense-index " + w[1]);
    } else if (d == "dense") {
        // "dense MIN [keep K] [open]": a state gets a table from MIN eligible arcs on, K of the
        // table's entries are repeated after it, and "open" ends such lists with an empty list.
        need(2);
        m.dense_min = static_cast<int>(number(w[1]));
        std::size_t k = 2;
        if (w.size() >= 4 && w[2] == "keep") {
            m.dense_keep = static_cast<int>(number(w[3]));
            k = 4;
        }
        if (k < w.size() && w[k] == "open")
            m.dense_open = true;
        else if (k < w.size())
            fail("dense " + w[k]);
    } else if (d == "jumps") {
        need(2);
        if (w[1] == "inline") m.jumps = model::inline_jumps;
        else if (w[1] == "one") m.jumps = model::one_jumps;
        else if (w[1] == "two") m.jumps = model::two_jumps;
        else if (w[1] == "absolute") m.jumps = model::absolute_jumps;
        else fail("jumps " + w[1]);
    } else if (d == "start-via-jump") {
        m.start_via_jump = true;
    } else if (d == "optional-tables") {
        m.optional_tables = true;
    } else if (d == "alphatables") {
        need(2);
        // Any word but "narrow" gives wide alphabet tables.
        m.wide_alphatables = w[1] != "narrow";
    } else if (d == "set") {
        need(3);
        m.set[w[1]] = number(w[2]);
    } else if (d == "function-count") {
        need(2);
        m.function_count = static_cast<int>(number(w[1]));
    } else if (d == "misalign-start-block") {
        m.misalign = true;
    } else if (d == "special") {
        for (std::size_t i = 1; i < w.size(); ++i)
            m.specials.push_back(parse_declared(w[i]));
    } else if (d == "alphabet") {
        // Each character of each word becomes an entry named "?" without an explicit code, so
        // "alphabet ab c" declares a, b and c.
        for (std::size_t i = 1; i < w.size(); ++i)
            for (std::uint32_t cp : utf8_decode(w[i])) {
                declared x;
                x.name = std::string(1, '?');
                m.alphabet.push_back({cp, x});
            }
    } else if (d == "char") {
        need(2);
        declared x = parse_declared(w[1]);
        std::vector<std::uint32_t> cps = utf8_decode(x.name);
        std::uint32_t cp;
        // "U+XXXX" gives the code point in hexadecimal, otherwise the name must be one character;
        // "=CODE/FILL" may follow either.
        if (x.name.size() > 2 && x.name[0] == 'U' && x.name[1] == '+')
            cp = static_cast<std::uint32_t>(std::stoul(x.name.substr(2), nullptr, 16));
        else if (cps.size() == 1)
            cp = cps[0];
        else
            fail("char " + x.name);
        m.alphabet.push_back({cp, x});
    } else if (d == "tag") {
        for (std::size_t i = 1; i < w.size(); ++i)
            m.tags.push_back(parse_declared(w[i]));
    } else if (d == "mode") {
        need(2);
        mode_decl md;
        md.name = w[1];
        for (std::size_t i = 2; i < w.size(); ++i)
            md.symbols.push_back(parse_declared(w[i]));
        m.modes.push_back(md);
    } else if (d == "omit-mode") {
        need(2);
        m.omitted.insert(w[1]);
    } else if (d == "machine") {
        // Later word, path and group lines belong to the machine declared last.
        machine mc;
        for (std::size_t i = 1; i < w.size(); ++i)
            mc.start_codes.push_back(start_code_of(w[i]));
        m.machines.push_back(mc);
    } else if (d == "word") {
        need(2);
        // A word line before any "machine" opens one for function 12 ("analyzer"); a path line
        // does the same, and a group line opens one for 62 ("grouper").
        if (m.machines.empty())
            m.machines.push_back(machine{{12}, {}});
        word_line wl;
        wl.line = number_of_line;
        wl.word = w[1];
        // Only "-> TAG..." with at least one tag may follow the word; each tag gives its own
        // accepted path.
        if (w.size() > 2) {
            if (w[2] != "->" || w.size() < 4)
                fail("word line needs \"-> TAG...\"");
            wl.acceptor = true;
            wl.tags.assign(w.begin() + 3, w.end());
        }
        m.machines.back().words.push_back(wl);
    } else if (d == "path" || d == "group") {
        need(2);
        if (m.machines.empty())
            m.machines.push_back(machine{{d == "path" ? 12 : 62}, {}});
        word_line wl;
        wl.line = number_of_line;
        wl.kind = d == "path" ? word_line::path : word_line::group;
        wl.tokens.assign(w.begin() + 1, w.end());
        m.machines.back().words.push_back(wl);
    } else {
        fail("unknown directive " + d);
    }
}

// Lines are numbered from 1, and blank or comment-only lines skipped. A message that already
// starts with "line " is passed on as it is; any other gets this line's number in front.
model parse(const std::string& description) {
    model m;
    std::istringstream in(description);
    std::string line;
    int number_of_line = 0;
    while (std::getline(in, line)) {
        ++number_of_line;
        std::size_t hash = line.find('#');
        // '#' starts a comment only at the line start or after a blank, so
        // that names such as "#" can still be declared as characters.
        while (hash != std::string::npos && hash > 0 && line[hash - 1] != ' ' && line[hash - 1] != '\t')
            hash = line.find('#', hash + 1);
        // In "alphabet a#b" the '#' follows a letter and stays, while in "alphabet ab # x" it
        // follows a blank and " # x" is cut.
        if (hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> w = split(line);
        if (w.empty())
            continue;
        try {
            parse_directive(m, w, number_of_line);
        } catch (const image_error& e) {
            std::string what = e.what();
            if (what.compare(0, 5, "line ") == 0)
                throw;
            fail("line " + std::to_string(number_of_line) + ": " + what);
        }
    }
    return m;
}

// ---------------------------------------------------------------------------
// Symbols

struct resolved {
    // Default bytes of the encoding, each replaceable by "set NAME VALUE". EPS and NID left at 1
    // count as not set: path_labels refuses pairs that need them, and NID at 1 gives no lead
    // label.
    std::uint8_t L0 = 32, J1 = 1, J2 = 16, JA = 24, ESC = 40, TABLE = 44, EPS = 1, NID = 1;
    std::uint8_t INSTR = 32, LIMIT = 40, W = 0, TYPE = 1;
    std::uint16_t flags = 0;
    int P = 3;
    // Special and tag names with their codes; by_char maps each code point to its alphabet code.
    std::map<std::string, symbol_code> special, tag;
    std::vector<std::pair<std::uint32_t, symbol_code>> alphabet;
    std::map<std::uint32_t, symbol_code> by_char;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, symbol_code>>>> modes;
    // The largest filler count in use; the dictionary-code table has max_fill + 1 rows.
    int max_fill = 0;
};

resolved resolve(const model& m) {
    resolved r;
    auto get = [&](const char* key, std::uint8_t& field) {
        auto it = m.set.find(key);
        if (it != m.set.end())
            field = static_cast<std::uint8_t>(it->second);
    };
    get("L0", r.L0);
    get("J1", r.J1);
    get("J2", r.J2);
    get("JA", r.JA);
    get("ESC", r.ESC);
    get("TABLE", r.TABLE);
    get("EPS", r.EPS);
    get("NID", r.NID);
    get("INSTR", r.INSTR);
    get("LIMIT", r.LIMIT);
    get("TYPE", r.TYPE);
    // W defaults to the number of 4-byte code slots from L0 to 255: (256 - 32) / 4 = 56 with the
    // default L0.
    r.W = static_cast<std::uint8_t>((256 - r.L0) / 4);
    get("W", r.W);
    if (m.set.count("FLAGS"))
        r.flags = static_cast<std::uint16_t>(m.set.at("FLAGS"));
    // An explicit pointer-width wins; otherwise 4 bytes for the wide layout and 3 for narrow.
    r.P = m.pointer_width ? m.pointer_width : (m.wide ? 4 : 3);

    // Explicit codes are not handed out again with the same number of
    // fillers; a code byte written with fillers may still serve another
    // symbol without them.
    std::set<std::pair<int, int>> used;
    auto note = [&](const declared& d) {
        if (d.explicit_code)
            used.insert({d.code.code, d.code.fillers});
    };
    for (const declared& d : m.specials)
        note(d);
    for (const auto& a : m.alphabet)
        note(a.second);
    for (const declared& d : m.tags)
        note(d);
    for (const mode_decl& md : m.modes)
        for (const declared& d : md.symbols)
            note(d);
    // Automatic codes start at the largest of LIMIT, ESC + 4 and TABLE + 4, rounded up to a
    // multiple of 4: 48 with the defaults. They step by 4, leaving the two low bits free for the
    // "more" (2) and "final" (1) bits the encoder ors into each label.
    int first = std::max<int>({r.LIMIT, r.ESC + 4, r.TABLE + 4});
    first = (first + 3) & ~3;
    int next = first, fill = 0;
    // The code bytes of the special symbols are read alone (*TAGSEP* must
    // be immune), so they serve no symbol with fillers.
    std::set<int> specials_codes;
    // When the code bytes run out, numbering starts again with one filler
    // more, so that large alphabets and tag sets need no explicit codes.
    auto assign = [&](const declared& d) {
        if (d.explicit_code)
            return d.code;
        for (;;) {
            // 252 is the last multiple of 4 below 256; with first = 48 each filler count gives 52
            // codes, 48..252.
            if (next > 252) {
                next = first;
                ++fill;
            }
            if (first > 252 || fill > 1023)
                fail("out of symbol codes");
            // A code is skipped when declared explicitly with the same filler count, or, with
            // fillers, when a special uses its byte.
            if (!used.count({next, fill}) && (fill == 0 || !specials_codes.count(next)))
                break;
            next += 4;
        }
        symbol_code c;
        c.code = static_cast<std::uint8_t>(next);
        c.fillers = static_cast<std::uint16_t>(fill);
        next += 4;
        return c;
    };
    std::vector<std::pair<std::string, symbol_code>> diacritics, tags;
    // Specials are numbered first, then the alphabet, the tags and the declared modes' symbols, so
    // with the defaults the first automatic special gets 48.
    for (const declared& d : m.specials) {
        symbol_code c = assign(d);
        specials_codes.insert(c.code);
        r.special[d.name] = c;
        diacritics.push_back({d.name, c});
    }
    for (const auto& a : m.alphabet) {
        symbol_code c = assign(a.second);
        r.alphabet.push_back({a.first, c});
        r.by_char[a.first] = c;
    }
    for (const declared& d : m.tags) {
        symbol_code c = assign(d);
        // A repeated tag name keeps its first code for lookups, but every declaration appears in
        // TAGMODE.
        if (!r.tag.count(d.name))
            r.tag[d.name] = c;
        tags.push_back({d.name, c});
    }
    // The built-in modes come first, *DIACRITICS* with the specials and TAGMODE with the tags,
    // each left out by "omit-mode"; the declared modes follow in order.
    if (!m.omitted.count("*DIACRITICS*"))
        r.modes.push_back({"*DIACRITICS*", diacritics});
    if (!m.omitted.count("TAGMODE"))
        r.modes.push_back({"TAGMODE", tags});
    for (const mode_decl& md : m.modes) {
        std::vector<std::pair<std::string, symbol_code>> syms;
        for (const declared& d : md.symbols)
            syms.push_back({d.name, assign(d)});
        r.modes.push_back({md.name, syms});
    }
    // The table needs a row for each filler count used by the alphabet or a mode; "set MAXFILL"
    // overrides it.
    for (const auto& mb : r.modes)
        for (const auto& s : mb.second)
            r.max_fill = std::max<int>(r.max_fill, s.second.fillers);
    for (const auto& a : r.alphabet)
        r.max_fill = std::max<int>(r.max_fill, a.second.fillers);
    if (m.set.count("MAXFILL"))
        r.max_fill = static_cast<int>(m.set.at("MAXFILL"));
    return r;
}

// code_first puts the code byte before its ESC fillers, otherwise after: code 48 with two fillers
// is 48 ESC ESC or ESC ESC 48.
void put_symbol(std::vector<std::uint8_t>& out, symbol_code c, bool code_first, std::uint8_t esc) {
    if (code_first)
        out.push_back(c.code);
    for (int i = 0; i < c.fillers; ++i)
        out.push_back(esc);
    if (!code_first)
        out.push_back(c.code);
}

// ---------------------------------------------------------------------------
// The machine: the lines' label paths (with their loops) as a
// nondeterministic graph, made deterministic, then its byte encoding.

// Label sequences use these markers beside the label bytes 0..255: a group
// opens, its alternatives are separated, and it closes as taken once, zero
// or one time, zero or more or one or more times.
const int group_open = -1;
const int group_star = -2;
const int group_plus = -3;
const int group_or = -4;
const int group_once = -5;
const int group_optional = -6;

// The four closing markers; group_or separates alternatives instead.
bool group_close(int x) { return x == group_star || x == group_plus || x == group_once || x == group_optional; }

// A label of the deterministic machine: its code byte, whether its target state accepts, and that
// state's index.
struct trie_arc {
    std::uint8_t code;
    bool final;
    int child;
};

// The deterministic machine: its states' arcs in the order they are
// written (the lead code first, then by code), and which states hold flag
// operands. State 0 is the start.
struct trie {
    std::vector<std::vector<trie_arc>> nodes{1};
    std::vector<bool> operand{false};
    // NID opens the destination of a first-side symbol, whatever its code.
    int lead = -1;
    // Set by path lines; gaps in a transducer's dense tables are written as TABLE placeholders.
    bool transducer = false;
};

// Every line as a path from state 0, groups as empty moves around their
// alternatives (Thompson's construction).
struct path_graph {
    // A graph state: labelled arcs, empty moves, whether a line ends here, and whether it was
    // reached by INSTR from a state that is not an operand.
    struct state {
        std::vector<std::pair<std::uint8_t, int>> arcs;
        std::vector<int> empty;
        bool accept = false;
        bool operand = false;
    };
    // A deque: adding states never moves the ones made before.
    std::deque<state> states = std::deque<state>(1);
    // (state, label, operand) -> the state that label leads to, shared.
    std::map<std::tuple<int, std::uint8_t, bool>, int> s_shared;

    // States are numbered by position; the new one is last.
    int add_state(bool operand) {
        states.push_back(state{});
        states.back().operand = operand;
        return static_cast<int>(states.size()) - 1;
    }

    static bool ends_alternative(const std::vector<int>& labels, std::size_t i) {
        return i < labels.size() && (group_close(labels[i]) || labels[i] == group_or);
    }

    // Adds the labels from i up to the end or the close of the current
    // group, starting at s; returns the state reached. Inside a group the
    // last label of an alternative leads to the group's join itself, so that
    // alternatives that differ in their last label end in one state.
    int chain(const std::vector<int>& labels, std::size_t& i, int s, std::uint8_t instr, int join) {
        const bool in_group = join >= 0;
        while (i < labels.size()) {
            int x = labels[i];
            if (group_close(x) || x == group_or) {
                if (!in_group)
                    fail(x == group_or ? "\"|\" outside a group" : "\")\" without its \"(\"");
                return s;
            }
            ++i;
            if (x == group_open) {
                // Each alternative leads from the hub to the join, where
                // the line goes on. The join leads back to the hub for "*"
                // and "+"; the hub leads to the join for "*" and "?".
                int hub = add_state(states[s].operand);
                int group_join = add_state(states[s].operand);
                states[s].empty.push_back(hub);
                for (;;) {
                    // Each alternative starts at the hub and knows this group's join, so a nested
                    // group gets its own hub and join.
                    int end = chain(labels, i, hub, instr, group_join);
                    if (i == labels.size())
                        fail("\"(\" without its closing \")\"");
                    // An alternative without labels is refused.
                    if (end == hub)
                        fail("an empty alternative in a group");
                    // An alternative whose last label already led to the join needs no empty move.
                    if (end != group_join)
                        states[end].empty.push_back(group_join);
                    if (labels[i++] != group_or)
                        break;
                }
                // The close marker is the last one read. For "( a | b )*" the join leads back to
                // the hub and the hub to the join, so the group is taken zero or more times.
                const int close = labels[i - 1];
                if (close == group_star || close == group_plus)
                    states[group_join].empty.push_back(hub);
                if (close == group_star || close == group_optional)
                    states[hub].empty.push_back(group_join);
                s = group_join;
                continue;
            }
            std::uint8_t code = static_cast<std::uint8_t>(x);
            // A byte equal to INSTR read from a state that is not an operand leads to an operand
            // state, so the byte after INSTR is its operand, and an INSTR read as an operand opens
            // none. For labels INSTR, x, the state after INSTR is an operand and the one after x
            // is not.
            const bool operand = code == instr && !states[s].operand;
            // The last label of an alternative leads straight to the join, unless the join's
            // operand flag, fixed when the join was made, differs from the flag this label would
            // give.
            if (in_group && ends_alternative(labels, i) && states[join].operand == operand) {
                states[s].arcs.push_back({code, join});
                s = join;
                continue;
            }
            // Lines and alternatives that begin alike share their states (a
            // trie of their labels): the language is the same, and a group
            // of thousands of characters, each several labels long, stays
            // small. Only states reached by a label are shared.
            const auto key = std::make_tuple(s, code, operand);
            auto shared = s_shared.find(key);
            if (shared != s_shared.end()) {
                s = shared->second;
                continue;
            }
            int next = add_state(operand);
            states[s].arcs.push_back({code, next});
            s_shared.emplace(key, next);
            s = next;
        }
        if (in_group)
            fail("\"(\" without its closing \")\"");
        return s;
    }

    // Runs the line from state 0 outside any group and marks the state it ends in as accepting.
    void add(const std::vector<int>& labels, std::uint8_t instr) {
        std::size_t i = 0;
        const int first_new = static_cast<int>(states.size());
        const std::size_t first_empty = states[0].empty.size();
        int end = chain(labels, i, 0, instr, -1);
        // Only this line's states can lead from the start to its end without
        // a label: the other lines' are not looked at, so that adding lines
        // costs no more as there are more of them.
        std::vector<int> from;
        for (std::size_t k = first_empty; k < states[0].empty.size(); ++k)
            if (states[0].empty[k] >= first_new)
                from.push_back(states[0].empty[k]);
        const std::vector<int> reached = closure(from);
        // end == 0 when the line has no labels; "( a )*" alone fails too, since state 0 reaches
        // the hub and the join, the line's end, without a label.
        if (end == 0 || std::find(reached.begin(), reached.end(), end) != reached.end())
            fail("a line that accepts the empty path");
        states[end].accept = true;
    }

    // The states reachable from `set` without a label, sorted.
    std::vector<int> closure(std::vector<int> set) const {
        // Marks in s_seen are set for the states taken and cleared before returning, so a call
        // costs only the states it visits; s_seen is mutable so that closure can stay const.
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        // Marks of the states taken, cleared again before returning.
        std::vector<char>& seen = s_seen;
        if (seen.size() < states.size())
            seen.resize(states.size(), 0);
        for (int s : set)
            seen[s] = 1;
        std::vector<int> todo(set.begin(), set.end());
        while (!todo.empty()) {
            int s = todo.back();
            todo.pop_back();
            for (int e : states[s].empty)
                if (!seen[e]) {
                    seen[e] = 1;
                    set.push_back(e);
                    todo.push_back(e);
                }
        }
        for (int s : set)
            seen[s] = 0;
        std::sort(set.begin(), set.end());
        return set;
    }
    mutable std::vector<char> s_seen;

    // The subset construction: one state per set of graph states reachable
    // by the same labels. A line of plain labels only gives the trie of the
    // lines, so machines without loops come out as before.
    trie determinize(trie t) const {
        struct set_hash {
            std::size_t operator()(const std::vector<int>& v) const {
                std::size_t h = v.size();
                for (int x : v)
                    h = h * 1000003u ^ static_cast<std::size_t>(x);
                return h;
            }
        };
        // The result's states are numbered in the order their sets are found, state 0 being the
        // start's closure, and each is finished before later ones. t keeps its lead and transducer
        // settings; only its states are rebuilt.
        std::vector<int> start = closure({0});
        std::unordered_map<std::vector<int>, int, set_hash> number{{start, 0}};
        // A raw target set, before closure, maps to its state, so a set seen before needs no
        // closure.
        std::unordered_map<std::vector<int>, int, set_hash> by_targets;
        std::vector<std::vector<int>> sets{start};
        t.nodes.assign(1, {});
        t.operand.assign(1, false);
        // The targets of each label from the current set, by label.
        std::vector<std::vector<int>> moves(256);
        std::vector<int> labels;
        for (std::size_t n = 0; n < sets.size(); ++n) {
            labels.clear();
            for (int s : sets[n])
                for (const auto& a : states[s].arcs) {
                    if (moves[a.first].empty())
                        labels.push_back(a.first);
                    moves[a.first].push_back(a.second);
                }
            std::sort(labels.begin(), labels.end());
            std::vector<trie_arc> arcs;
            auto add_arc = [&](int label, int child) {
                // An arc is final when any graph state of its target accepts.
                bool final = false;
                for (int s : sets[child])
                    final = final || states[s].accept;
                trie_arc arc{static_cast<std::uint8_t>(label), final, child};
                // The lead label goes to the front of the list; lead is -1 unless set, and no
                // label matches it then.
                if (label == t.lead)
                    arcs.insert(arcs.begin(), arc);
                else
                    arcs.push_back(arc);
            };
            for (int label : labels) {
                // Most sets of targets come again and again: their state is
                // found without making their closure anew.
                std::vector<int>& raw = moves[label];
                std::sort(raw.begin(), raw.end());
                raw.erase(std::unique(raw.begin(), raw.end()), raw.end());
                int child;
                auto known = by_targets.find(raw);
                if (known != by_targets.end()) {
                    raw.clear();
                    add_arc(label, known->second);
                    continue;
                }
                std::vector<int> target = closure(raw);
                auto found = number.find(target);
                if (found != number.end()) {
                    child = found->second;
                } else {
                    child = static_cast<int>(sets.size());
                    number.emplace(target, child);
                    // A state holds a flag operand when any of its graph states does.
                    bool operand = false;
                    for (int s : target)
                        operand = operand || states[s].operand;
                    sets.push_back(std::move(target));
                    t.nodes.push_back({});
                    t.operand.push_back(operand);
                }
                by_targets.emplace(raw, child);
                raw.clear();
                add_arc(label, child);
            }
            t.nodes[n] = arcs;
        }
        return t;
    }
};

// One item of a state's arc list: a plain arc, or a dense table whose entries stand for many arcs.
struct item {
    bool table = false;
    std::uint8_t code = 0;
    bool final = false;
    int child = 0;
    std::vector<trie_arc> entries;  // table entries in code order
};

// Writes one machine's states into the shared FSM block; all machines share ptr1 and ptr2, and
// thus the jump indices.
struct encoder {
    const model& m;
    const resolved& r;
    const trie& t;
    std::vector<std::uint8_t>& fsm;
    std::vector<std::uint32_t>& ptr1;
    std::vector<std::uint32_t>& ptr2;
    // Tail key to the position where that sequence of items was written, for sharing equal tails.
    std::map<std::string, std::uint32_t> memo;
    std::map<int, std::string> key_cache;
    // Nodes whose key is being made: a loop back to one of them is keyed
    // by the node itself.
    std::set<int> keying;
    // Where each node's arc list was written (its first label): a loop,
    // and any later arc into the node, jumps there.
    std::map<int, std::uint32_t> placed;
    // A P-byte placeholder at fix that drain replaces with an absolute jump, either to a table
    // body (tab) or to the list of state node.
    struct pending {
        std::size_t fix;
        bool table;
        int node;
        item tab;
    };
    std::deque<pending> later;

    encoder(const model& m_, const resolved& r_, const trie& t_, std::vector<std::uint8_t>& f,
            std::vector<std::uint32_t>& p1, std::vector<std::uint32_t>& p2)
        : m(m_), r(r_), t(t_), fsm(f), ptr1(p1), ptr2(p2) {}

    // Tails are shared only when jumps are not inline; inline machines still reach placed states,
    // through absolute jumps.
    bool shares() const { return m.jumps != model::inline_jumps; }

    // A state gets a table only when dense_min > 0, it is not an operand state, and at least
    // dense_min arcs other than the lead have codes from LIMIT up. The other arcs keep their order
    // before the table, and the last dense_keep entries are repeated after it. LIMIT 40, "dense 3
    // keep 1" and codes 10, 48, 52, 56 give 10, T[48 52 56], 56.
    std::vector<item> items(int n) const {
        const auto& arcs = t.nodes[n];
        std::vector<item> out;
        std::vector<trie_arc> ordinary;
        for (const trie_arc& a : arcs) {
            if (!t.operand[n] && a.code >= r.LIMIT && a.code != t.lead && m.dense_min > 0)
                ordinary.push_back(a);
        }
        if (ordinary.empty() || static_cast<int>(ordinary.size()) < m.dense_min) {
            for (const trie_arc& a : arcs)
                out.push_back(item{false, a.code, a.final, a.child, {}});
            return out;
        }
        for (const trie_arc& a : arcs)
            if (a.code < r.LIMIT || a.code == t.lead)
                out.push_back(item{false, a.code, a.final, a.child, {}});
        item tab;
        tab.table = true;
        tab.code = r.TABLE;
        tab.entries = ordinary;
        out.push_back(tab);
        int keep = std::min<int>(m.dense_keep, static_cast<int>(ordinary.size()));
        for (std::size_t i = ordinary.size() - keep; i < ordinary.size(); ++i)
            out.push_back(item{false, ordinary[i].code, ordinary[i].final, ordinary[i].child, {}});
        return out;
    }

    // A string describing everything reachable from a state, so states with equal keys can be
    // written once; a loop back to a state still being keyed gives "@n", and finished keys are
    // cached.
    std::string key(int n) {
        auto it = key_cache.find(n);
        if (it != key_cache.end())
            return it->second;
        if (!keying.insert(n).second)
            return "@" + std::to_string(n);
        std::vector<item> its = items(n);
        std::string k = tail_key(its, 0);
        keying.erase(n);
        key_cache[n] = k;
        return k;
    }

    // A state with a dense table whose arcs end in the 0 of an empty list.
    bool open_end(const std::vector<item>& its) const {
        // Only with "dense ... open", and only for states that have a table.
        if (!m.dense_open)
            return false;
        for (const item& it : its)
            if (it.table)
                return true;
        return false;
    }

    // Items from `from` on: "0(" opens the key of an open list, each arc is its code, "$" when
    // final and its target's key, and tables list their entries in brackets. Two states whose
    // tails agree item by item get the same string.
    std::string tail_key(const std::vector<item>& its, std::size_t from) {
        std::string k = open_end(its) ? "0(" : "(";
        for (std::size_t i = from; i < its.size(); ++i) {
            const item& it = its[i];
            if (it.table) {
                k += "T[";
                for (const trie_arc& a : it.entries)
                    k += std::to_string(a.code) + (a.final ? "$" : "") + key(a.child) + ",";
                k += "]";
            } else {
                k += std::to_string(it.code) + (it.final ? "$" : "") + key(it.child);
            }
            k += ";";
        }
        return k + ")";
    }

    // One-byte jumps index ptr1, a target already there keeping its slot: byte J1 + i, with J2 -
    // J1 slots (15 by default, slot 3 being byte 4). Two-byte jumps index ptr2: J2 + i / 256, then
    // i % 256, giving (JA - J2) * 256 = 2048 slots by default.
    void jump(std::uint32_t target) {
        switch (m.jumps) {
        case model::one_jumps: {
            auto it = std::find(ptr1.begin(), ptr1.end(), target);
            std::size_t i = it - ptr1.begin();
            if (it == ptr1.end())
                ptr1.push_back(target);
            if (i >= static_cast<std::size_t>(r.J2 - r.J1) || i > 255)
                fail("too many one-byte jumps");
            fsm.push_back(static_cast<std::uint8_t>(r.J1 + i));
            return;
        }
        case model::two_jumps: {
            auto it = std::find(ptr2.begin(), ptr2.end(), target);
            std::size_t i = it - ptr2.begin();
            if (it == ptr2.end())
                ptr2.push_back(target);
            if (i >= static_cast<std::size_t>(r.JA - r.J2) * 256)
                fail("too many two-byte jumps");
            fsm.push_back(static_cast<std::uint8_t>(r.J2 + i / 256));
            fsm.push_back(static_cast<std::uint8_t>(i % 256));
            return;
        }
        default:
            absolute(target);
        }
    }

    // The first byte is JA plus the target's top bits and must stay below L0; narrow jumps take 3
    // bytes, wide ones 4. With JA 24 and L0 32 a narrow target stays below 8 * 65536, and 0x012345
    // is written 25, 0x23, 0x45.
    void absolute(std::uint32_t target) {
        if (m.wide) {
            std::uint32_t hi = target >> 24;
            if (r.JA + hi >= r.L0)
                fail("absolute jump out of reach");
            fsm.push_back(static_cast<std::uint8_t>(r.JA + hi));
            fsm.push_back(static_cast<std::uint8_t>(target >> 16));
        } else {
            std::uint32_t hi = target >> 16;
            if (r.JA + hi >= r.L0)
                fail("absolute jump out of reach");
            fsm.push_back(static_cast<std::uint8_t>(r.JA + hi));
        }
        fsm.push_back(static_cast<std::uint8_t>(target >> 8));
        fsm.push_back(static_cast<std::uint8_t>(target));
    }

    // P zero bytes, replaced later by drain.
    std::size_t placeholder() {
        std::size_t at = fsm.size();
        for (int i = 0; i < r.P; ++i)
            fsm.push_back(0);
        return at;
    }

    // A state without arcs is the single byte 0, an empty list; a state already written is reached
    // by a jump; any other is written here, right after the label leading to it.
    void destination(int n) {
        if (t.nodes[n].empty()) {
            fsm.push_back(0);
            return;
        }
        auto at = placed.find(n);
        if (at != placed.end()) {
            jump(at->second);
            return;
        }
        list(n);
    }

    // With sharing, each remaining tail of the items is looked up by its key: one written before
    // ends this list with a jump to it, otherwise its position is remembered for later lists. Only
    // the first item's position becomes the state's place.
    void list(int n) {
        const std::vector<item> its = items(n);
        const bool open = open_end(its);
        for (std::size_t i = 0; i < its.size(); ++i) {
            if (shares()) {
                std::string k = tail_key(its, i);
                auto found = memo.find(k);
                if (found != memo.end()) {
                    if (i == 0)
                        placed[n] = found->second;
                    jump(found->second);
                    return;
                }
                memo[k] = static_cast<std::uint32_t>(fsm.size());
            }
            if (i == 0)
                placed[n] = static_cast<std::uint32_t>(fsm.size());
            const item& it = its[i];
            // Bit 2 marks an item that another follows, or the closing empty list of an open
            // state; bit 1 a final arc. Code 48, final, with more after it, is written 51.
            std::uint8_t more = i + 1 < its.size() || open ? 2 : 0;
            if (it.table) {
                // A table's body follows its label at once unless it has an index or range prefix;
                // then a placeholder points to the body, which drain writes.
                fsm.push_back(static_cast<std::uint8_t>(r.TABLE | more));
                if (!m.dense_range && !m.dense_offsets)
                    table_body(it);
                else
                    later.push_back(pending{placeholder(), true, 0, it});
            } else {
                fsm.push_back(static_cast<std::uint8_t>(it.code | more | (it.final ? 1 : 0)));
                destination(it.child);
            }
        }
        if (open)
            fsm.push_back(0);  // where a further arc would begin: an empty list
    }

    // Writes the table's prefix and entries; returns the first entry.
    std::uint32_t table_body(const item& tab) {
        // Entries are in code order, w the first code and maxi = (last - w) / 4 the last slot.
        // With offsets, one byte per slot from maxi down to 1 gives its entry's distance k * (P +
        // 1), at most 255; with range, one byte 4 * maxi. Without offsets every slot is written,
        // gaps included: codes 48 and 56 give 48, a gap for 52, 56. Returns where the entries
        // begin.
        const auto& e = tab.entries;
        std::uint8_t w = e.front().code;
        int maxi = (e.back().code - w) / 4;
        int stride = r.P + 1;
        if (m.dense_offsets) {
            std::vector<int> offset(maxi + 1, 0);
            for (std::size_t k = 0; k < e.size(); ++k) {
                int o = static_cast<int>(k) * stride;
                if (o > 255)
                    fail("dense table too large for its offset index");
                offset[(e[k].code - w) / 4] = o;
            }
            for (int i = maxi; i >= 1; --i)
                fsm.push_back(static_cast<std::uint8_t>(offset[i]));
        }
        if (m.dense_range)
            fsm.push_back(static_cast<std::uint8_t>(4 * maxi));
        else if (m.dense_offsets)
            fsm.push_back(0);  // the unused slot of i = 0
        std::uint32_t first = static_cast<std::uint32_t>(fsm.size());
        auto entry = [&](const trie_arc& a, bool more) {
            fsm.push_back(static_cast<std::uint8_t>(a.code | (more ? 2 : 0) | (a.final ? 1 : 0)));
            // A child without arcs points at the sink, the 0 byte at the start of the FSM block;
            // other children get a placeholder for drain.
            if (t.nodes[a.child].empty())
                absolute(0);
            else
                later.push_back(pending{placeholder(), false, a.child, {}});
        };
        if (m.dense_offsets) {
            for (std::size_t k = 0; k < e.size(); ++k)
                entry(e[k], k + 1 < e.size());
        } else {
            std::size_t k = 0;
            for (int i = 0; i <= maxi; ++i) {
                bool more = i < maxi;
                if (e[k].code == w + 4 * i) {
                    entry(e[k], more);
                    ++k;
                } else {
                    // Output tables are walked entry by entry, so a gap of
                    // a transducer's table holds a placeholder.
                    std::uint8_t gap = t.transducer ? r.TABLE : w;
                    fsm.push_back(static_cast<std::uint8_t>(gap | (more ? 2 : 0)));
                    absolute(0);
                }
            }
        }
        return first;
    }

    // Pendings are taken first in, first out, and each placeholder gets its target: a table body
    // written now, a state already placed, a state whose tail was written before, or a list
    // written here, which may add more pendings.
    void drain() {
        while (!later.empty()) {
            pending p = later.front();
            later.pop_front();
            std::uint32_t target;
            if (p.table) {
                target = table_body(p.tab);
            } else if (placed.count(p.node)) {
                target = placed.at(p.node);
            } else {
                std::vector<item> its = items(p.node);
                std::string k = tail_key(its, 0);
                auto found = shares() ? memo.find(k) : memo.end();
                if (found != memo.end()) {
                    target = found->second;
                    placed[p.node] = target;
                } else {
                    target = static_cast<std::uint32_t>(fsm.size());
                    list(p.node);
                }
            }
            overwrite(p.fix, target);
        }
    }

    // The P placeholder bytes are replaced by an absolute jump and the bytes after them kept;
    // positions recorded after `at` stay right only while the jump takes exactly P bytes, as the
    // default widths give (3 narrow, 4 wide).
    void overwrite(std::size_t at, std::uint32_t target) {
        std::vector<std::uint8_t> tail(fsm.begin() + at + r.P, fsm.end());
        fsm.resize(at);
        absolute(target);
        fsm.insert(fsm.end(), tail.begin(), tail.end());
    }
};

// Each character becomes its code in the symbol layout; "{@N}" gives byte N and "{U.f.v}" a flag:
// INSTR, then L0 + 16f + 4v with f in 0..7 and v in 0..3, so {U.2.1} is 32, 68 by default. An
// acceptor word then gets EOS or TB, *END* when declared, and *TAGSEP*; machine_trie appends the
// tag.
std::vector<std::uint8_t> word_labels(const model& m, const resolved& r, const word_line& wl) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint32_t> cps = utf8_decode(wl.word);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == '{') {
            std::size_t j = i;
            std::string inner;
            while (++j < cps.size() && cps[j] != '}')
                inner += static_cast<char>(cps[j]);
            if (j == cps.size())
                fail("unclosed { in " + wl.word);
            i = j;
            if (inner.size() > 1 && inner[0] == '@') {
                out.push_back(static_cast<std::uint8_t>(number(inner.substr(1))));
            } else if (inner.size() == 5 && inner[0] == 'U' && inner[1] == '.' && inner[3] == '.') {
                int f = inner[2] - '0', v = inner[4] - '0';
                if (f < 0 || f > 7 || v < 0 || v > 3)
                    fail("bad flag " + inner);
                out.push_back(r.INSTR);
                out.push_back(static_cast<std::uint8_t>(r.L0 + 16 * f + 4 * v));
            } else {
                fail("bad {" + inner + "}");
            }
            continue;
        }
        auto it = r.by_char.find(cps[i]);
        if (it == r.by_char.end())
            fail("character outside the alphabet in " + wl.word);
        put_symbol(out, it->second, m.code_first, r.ESC);
    }
    if (!wl.acceptor)
        return out;
    if (r.special.count("EOS"))
        put_symbol(out, r.special.at("EOS"), m.code_first, r.ESC);
    else if (r.special.count("TB"))
        put_symbol(out, r.special.at("TB"), m.code_first, r.ESC);
    if (r.special.count("*END*"))
        put_symbol(out, r.special.at("*END*"), m.code_first, r.ESC);
    if (!r.special.count("*TAGSEP*"))
        fail("acceptor words need a *TAGSEP* special symbol");
    put_symbol(out, r.special.at("*TAGSEP*"), m.code_first, r.ESC);
    return out;
}

// One side of a pair or one symbol of a group line: "0" is nothing, {@N}
// the raw byte N, otherwise a character of the alphabet, a special symbol or
// a tag (tags before characters when tags_first), in the given layout.
std::vector<std::uint8_t> symbol_bytes(const resolved& r, const std::string& name, bool code_first,
                                       bool tags_first) {
    // Lookup order: "0", "{@N}", "{U+XXXX}", then a tag when tags_first, a one-character alphabet
    // entry, a special, and last a tag. So a name that is both a character and a tag is the
    // character unless tags_first.
    std::vector<std::uint8_t> out;
    if (name == "0")
        return out;
    if (name.size() > 3 && name[0] == '{' && name[1] == '@' && name.back() == '}') {
        out.push_back(static_cast<std::uint8_t>(number(name.substr(2, name.size() - 3))));
        return out;
    }
    // {U+XXXX}: the character of the alphabet with that code point.
    if (name.size() > 5 && name.compare(0, 3, "{U+") == 0 && name.back() == '}') {
        std::uint32_t cp = 0;
        try {
            std::size_t used = 0;
            cp = static_cast<std::uint32_t>(std::stoul(name.substr(3, name.size() - 4), &used, 16));
            // The hexadecimal digits must fill the braces.
            if (used != name.size() - 4)
                fail("not a code point: " + name);
        } catch (const std::logic_error&) {
            fail("not a code point: " + name);
        }
        if (!r.by_char.count(cp))
            fail("character outside the alphabet: " + name);
        put_symbol(out, r.by_char.at(cp), code_first, r.ESC);
        return out;
    }
    std::vector<std::uint32_t> cps = utf8_decode(name);
    auto tag = r.tag.find(name);
    if (tags_first && tag != r.tag.end()) {
        put_symbol(out, tag->second, code_first, r.ESC);
        return out;
    }
    if (cps.size() == 1 && r.by_char.count(cps[0])) {
        put_symbol(out, r.by_char.at(cps[0]), code_first, r.ESC);
        return out;
    }
    auto special = r.special.find(name);
    if (special != r.special.end()) {
        put_symbol(out, special->second, code_first, r.ESC);
        return out;
    }
    if (tag == r.tag.end())
        fail("unknown symbol " + name);
    put_symbol(out, tag->second, code_first, r.ESC);
    return out;
}

// "(" opens a group, "|" separates its alternatives, ")", ")?", ")*" and
// ")+" close it.
bool group_token(const std::string& tok, std::vector<int>& out) {
    // A marker token is appended and true returned; any other token is left to the caller.
    static const std::map<std::string, int> tokens = {{"(", group_open}, {"|", group_or},
                                                      {")", group_once}, {")?", group_optional},
                                                      {")*", group_star}, {")+", group_plus}};
    auto it = tokens.find(tok);
    if (it == tokens.end())
        return false;
    out.push_back(it->second);
    return true;
}

bool flag_token(const std::string& tok, const resolved& r, std::vector<std::uint8_t>& out) {
    // "{U.f.v}" as a token of its own gives the same two bytes as in word_labels.
    if (tok.size() == 7 && tok[0] == '{' && tok[1] == 'U' && tok[2] == '.' && tok[4] == '.' && tok[6] == '}') {
        int f = tok[3] - '0', v = tok[5] - '0';
        if (f < 0 || f > 7 || v < 0 || v > 3)
            fail("bad flag " + tok);
        out.push_back(r.INSTR);
        out.push_back(static_cast<std::uint8_t>(r.L0 + 16 * f + 4 * v));
        return true;
    }
    return false;
}

// A transducer path: its pairs byte by byte, the shorter side padded with
// nothing. x:x is the label x; x:y the label x, NID, y; x:0 the label x,
// NID, EPS; 0:y the label EPS, y.
std::vector<int> path_labels(const model& m, const resolved& r, const word_line& wl) {
    // The sides' bytes pair up position by position, so symbols with fillers pair byte for byte.
    // "a" gives a; "a:b" gives a, NID, b; "a:0" gives a, NID, EPS; "0:b" gives EPS, b.
    std::vector<int> out;
    for (const std::string& tok : wl.tokens) {
        if (group_token(tok, out))
            continue;
        std::vector<std::uint8_t> flag;
        if (flag_token(tok, r, flag)) {
            out.insert(out.end(), flag.begin(), flag.end());
            continue;
        }
        std::string in = tok, produced = tok;
        // The ':' is looked for from the second character, so the token ":" names the symbol ":".
        std::size_t colon = tok.find(':', 1);
        if (colon != std::string::npos) {
            in = tok.substr(0, colon);
            produced = tok.substr(colon + 1);
            if (produced.empty())
                fail("empty second side in " + tok);
        }
        std::vector<std::uint8_t> a = symbol_bytes(r, in, m.code_first, false);
        std::vector<std::uint8_t> b = symbol_bytes(r, produced, m.code_first, false);
        if (a.empty() && b.empty())
            fail("a pair of two empty sides: " + tok);
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            bool x = i < a.size(), y = i < b.size();
            if (x && y && a[i] == b[i]) {
                out.push_back(a[i]);
                continue;
            }
            // A value of 1 marks NID and EPS as not set.
            if (x && r.NID == 1)
                fail("non-identity pairs need \"set NID\": " + tok);
            if ((!x || !y) && r.EPS == 1)
                fail("empty sides need \"set EPS\": " + tok);
            if (x) {
                out.push_back(a[i]);
                out.push_back(r.NID);
                out.push_back(y ? b[i] : r.EPS);
            } else {
                out.push_back(r.EPS);
                out.push_back(b[i]);
            }
        }
    }
    if (out.empty())
        fail("empty path");
    return out;
}

// A grouper line: the pattern's tags, *TYPE*, the type name (its chain code
// byte first), then the context arcs and their tags as written.
std::vector<int> group_labels(const model& m, const resolved& r, const word_line& wl) {
    // The tags before "=>" come first; *TYPE* and the context markers *LEFT*, *RIGHT*, *LEFT-NOT*
    // and *RIGHT-NOT* go in as their code byte alone, without fillers; the type name is always
    // code byte first, and groups may stand on either side.
    std::vector<int> out;
    auto arrow = std::find(wl.tokens.begin(), wl.tokens.end(), "=>");
    // At least one token must stand before "=>" and one after it.
    if (arrow == wl.tokens.begin() || arrow == wl.tokens.end() || arrow + 1 == wl.tokens.end())
        fail("group line needs \"TAG... => TYPE\"");
    if (!r.special.count("*TYPE*"))
        fail("group lines need a *TYPE* special symbol");
    for (auto it = wl.tokens.begin(); it != arrow; ++it) {
        if (group_token(*it, out))
            continue;
        std::vector<std::uint8_t> b = symbol_bytes(r, *it, m.code_first, true);
        out.insert(out.end(), b.begin(), b.end());
    }
    out.push_back(r.special.at("*TYPE*").code);
    std::vector<std::uint8_t> name = symbol_bytes(r, arrow[1], true, true);
    out.insert(out.end(), name.begin(), name.end());
    for (auto it = arrow + 2; it != wl.tokens.end(); ++it) {
        auto special = r.special.find(*it);
        if (special != r.special.end() && (*it == "*LEFT*" || *it == "*RIGHT*" || *it == "*LEFT-NOT*" ||
                                           *it == "*RIGHT-NOT*")) {
            out.push_back(special->second.code);
            continue;
        }
        if (group_token(*it, out))
            continue;
        std::vector<std::uint8_t> b = symbol_bytes(r, *it, m.code_first, true);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// be16 fails rather than cut a value above 0xFFFF.
void be16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    if (v > 0xFFFF)
        fail("16-bit field overflow");
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

void be32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
}

// ---------------------------------------------------------------------------
// The image: the FSM block, the table block and the header.

// The FSM block: every machine, with the pointer tables its jumps use and
// the positions of the machines' entry labels.
struct fsm_block {
    std::vector<std::uint8_t> bytes{0};  // the sink
    // The jump targets by index, and each machine's start position.
    std::vector<std::uint32_t> ptr1, ptr2, start_positions;
};

// The deterministic machine of one machine's lines.
trie machine_trie(const model& m, const resolved& r, const machine& mc) {
    // Errors name the description line. An acceptor word gives one path per tag; path lines make
    // the machine a transducer, with NID as its lead when NID is set.
    trie t;
    path_graph g;
    for (const word_line& wl : mc.words) {
        try {
            if (wl.kind == word_line::path) {
                t.lead = r.NID != 1 ? r.NID : -1;
                t.transducer = true;
                g.add(path_labels(m, r, wl), r.INSTR);
                continue;
            }
            if (wl.kind == word_line::group) {
                g.add(group_labels(m, r, wl), r.INSTR);
                continue;
            }
            std::vector<std::uint8_t> prefix = word_labels(m, r, wl);
            if (!wl.acceptor) {
                g.add(std::vector<int>(prefix.begin(), prefix.end()), r.INSTR);
                continue;
            }
            for (const std::string& tg : wl.tags) {
                auto it = r.tag.find(tg);
                if (it == r.tag.end())
                    fail("unknown tag " + tg);
                std::vector<std::uint8_t> path = prefix;
                // Tag chains are read code byte first whatever the
                // symbol layout: the lookups count the labels after it.
                put_symbol(path, it->second, true, r.ESC);
                g.add(std::vector<int>(path.begin(), path.end()), r.INSTR);
            }
        } catch (const image_error& e) {
            fail("line " + std::to_string(wl.line) + ": " + e.what());
        }
    }
    return g.determinize(t);
}

// All machines' graphs are made before any is encoded, so an error in a line stops before encoding
// begins. Each machine's entry is an L0 byte followed by its start list; drain then finishes it.
// With start-via-jump an absolute jump to that entry follows the machine, and its position becomes
// the start.
fsm_block write_machines(const model& m, const resolved& r) {
    fsm_block out;
    std::vector<trie> tries;
    for (const machine& mc : m.machines)
        tries.push_back(machine_trie(m, r, mc));
    for (const trie& t : tries) {
        encoder e(m, r, t, out.bytes, out.ptr1, out.ptr2);
        std::uint32_t entry = static_cast<std::uint32_t>(out.bytes.size());
        out.bytes.push_back(r.L0);
        e.destination(0);
        e.drain();
        if (m.start_via_jump) {
            std::uint32_t j = static_cast<std::uint32_t>(out.bytes.size());
            e.absolute(entry);
            entry = j;
        }
        out.start_positions.push_back(entry);
    }
    return out;
}

// The table block as it grows, with the offsets of its structures by name.
struct table_block {
    std::uint8_t base;
    std::vector<std::uint8_t> bytes;
    std::map<std::string, std::size_t> where;

    explicit table_block(std::uint8_t b) : base(b) {}
    // The location of an offset, as the file stores it.
    std::uint32_t loc(std::size_t off) const {
        // Locations are 16 bits, so the table block must end before location 0xFFFF.
        std::uint32_t l = static_cast<std::uint32_t>(base + off);
        if (l > 0xFFFF)
            fail("table block too large for 16-bit locations");
        return l;
    }
    void pad_to(unsigned modulus, unsigned rest) {
        // With base 92 and 3 bytes written, location 95 needs one zero byte to reach 96 for
        // pad_to(4, 0).
        while (loc(bytes.size()) % modulus != rest)
            bytes.push_back(0);
    }
    std::size_t grow(std::size_t n) {
        std::size_t at = bytes.size();
        bytes.resize(at + n, 0);
        return at;
    }
    // Names record file offsets: the table block follows the 92-byte header.
    void name(const std::string& n, std::size_t off) { where[n] = 92 + off; }
};

// Offsets of the table block's structures that the header points to.
struct table_layout {
    // Table-block offsets of the structures the header points to, filled in by the table writers.
    std::size_t start_vector = 0, ftable = 0, space = 0, mode_table = 0, dict = 0, charsets = 0, nblocks = 0;
    std::size_t p1 = 0, p2 = 0, ta = 0, tbb = 0;
};

// Start-state blocks, the start vector and the start-state function table.
void write_start_states(table_block& t, const model& m, const resolved& r, const fsm_block& fsm,
                        table_layout& at) {
    // Each machine gets a 36-byte start block aligned to 4 by location, the first at 2 modulo 4
    // with misalign-start-block; it holds the start position at +8, LIMIT at +21, INSTR at +32 and
    // the flags at +34. The start vector lists their locations.
    std::vector<std::size_t> block_off;
    for (std::size_t k = 0; k < m.machines.size(); ++k) {
        t.pad_to(4, (k == 0 && m.misalign) ? 2 : 0);
        std::size_t b = t.grow(36);
        be32(t.bytes, b + 8, fsm.start_positions[k]);
        t.bytes[b + 21] = r.LIMIT;
        t.bytes[b + 32] = r.INSTR;
        be16(t.bytes, b + 34, r.flags);
        block_off.push_back(b);
        t.name("start-block." + std::to_string(k), b);
    }
    t.pad_to(2, 0);
    at.start_vector = t.grow(2 * m.machines.size());
    for (std::size_t k = 0; k < m.machines.size(); ++k)
        be16(t.bytes, at.start_vector + 2 * k, t.loc(block_off[k]));
    t.name("start-vector", at.start_vector);

    int max_code = 0;
    for (const machine& mc : m.machines)
        for (int c : mc.start_codes)
            max_code = std::max(max_code, c);
    // The function table is a count byte and one byte per function number: the index of the
    // machine starting it, or 255. Machines for 12 and 62 give count 62, entry 12 = 0, entry 62 =
    // 1 and 255 elsewhere; codes outside 1..count get no entry.
    int count = m.function_count >= 0 ? m.function_count : max_code;
    at.ftable = t.grow(1 + count);
    t.bytes[at.ftable] = static_cast<std::uint8_t>(count);
    for (int c = 1; c <= count; ++c)
        t.bytes[at.ftable + c] = 255;
    for (std::size_t k = 0; k < m.machines.size(); ++k)
        for (int c : m.machines[k].start_codes)
            if (c >= 1 && c <= count)
                t.bytes[at.ftable + c] = static_cast<std::uint8_t>(k);
    t.name("function-table", at.ftable);
}

// The string space (every mode name and symbol name) and the mode table
// with its blocks.
void write_modes(table_block& t, const resolved& r, table_layout& at) {
    // The string space starts with its length in bytes, its own two included; each string is a
    // 16-bit count and a 16-bit unit per character, so characters above U+FFFF fail. An id is a
    // distance in 16-bit words from the space's start: the first string gets 1, and one of 7
    // characters, 16 bytes, makes the next 9.
    t.pad_to(2, 0);
    at.space = t.grow(2);
    std::map<std::string, std::uint16_t> string_id;
    auto intern = [&](const std::string& s) {
        auto it = string_id.find(s);
        if (it != string_id.end())
            return it->second;
        std::vector<std::uint32_t> cps = utf8_decode(s);
        std::uint16_t id = static_cast<std::uint16_t>((t.bytes.size() - at.space) / 2);
        std::size_t a = t.grow(2 + 2 * cps.size());
        be16(t.bytes, a, static_cast<std::uint32_t>(cps.size()));
        for (std::size_t i = 0; i < cps.size(); ++i)
            be16(t.bytes, a + 2 + 2 * i, cps[i]);
        string_id[s] = id;
        return id;
    };
    for (const auto& mb : r.modes) {
        intern(mb.first);
        for (const auto& sym : mb.second)
            intern(sym.first);
    }
    be16(t.bytes, at.space, static_cast<std::uint32_t>(t.bytes.size() - at.space));
    t.name("string-space", at.space);

    // Then the mode count, a table of mode block locations and a 10-byte block per mode: name id
    // at +0, the location of its symbol-id list at +4, symbol count at +6, location of its code
    // list at +8, +2 left zero.
    std::size_t mode_count = t.grow(2);
    be16(t.bytes, mode_count, static_cast<std::uint32_t>(r.modes.size()));
    at.mode_table = t.grow(2 * r.modes.size());
    t.name("mode-table", at.mode_table);
    for (std::size_t k = 0; k < r.modes.size(); ++k) {
        const auto& mb = r.modes[k];
        std::size_t block = t.grow(10);
        be16(t.bytes, at.mode_table + 2 * k, t.loc(block));
        t.name("mode-block." + mb.first, block);
        std::size_t syms = t.grow(2 * mb.second.size());
        std::size_t codes = t.grow(2 * mb.second.size());
        for (std::size_t i = 0; i < mb.second.size(); ++i) {
            be16(t.bytes, syms + 2 * i, string_id.at(mb.second[i].first));
            be16(t.bytes, codes + 2 * i, mb.second[i].second.word());
        }
        be16(t.bytes, block, string_id.at(mb.first));
        be16(t.bytes, block + 4, t.loc(syms));
        be16(t.bytes, block + 6, static_cast<std::uint32_t>(mb.second.size()));
        be16(t.bytes, block + 8, t.loc(codes));
    }
}

// The dictionary-code table and the charset blocks with their code tables.
void write_alphabet(table_block& t, const model& m, const resolved& r, table_layout& at) {
    // The table has max_fill + 1 rows of W entries; code c with f fillers sits at f * W + (c - L0)
    // / 4 and holds its code point. With W 56 and L0 32, code 48 with one filler is entry 60.
    std::size_t rows = static_cast<std::size_t>(r.max_fill) + 1;
    std::size_t dict_count = t.grow(2);
    at.dict = t.grow(2 * rows * r.W);
    be16(t.bytes, dict_count, static_cast<std::uint32_t>(rows * r.W));
    for (const auto& a : r.alphabet) {
        std::size_t e = a.second.fillers * r.W + (a.second.code - r.L0) / 4;
        if (a.second.code < r.L0 || e >= rows * r.W)
            fail("character code outside the dictionary-code table");
        be16(t.bytes, at.dict + 2 * e, a.first);
    }
    t.name("dict-table", at.dict);

    std::uint32_t max_char = 0;
    for (const auto& a : r.alphabet)
        max_char = std::max(max_char, a.first);
    // The block count is one header byte: U+FEFF is the last character an
    // index can hold (lexicons hold the characters above U+FFFF as their two
    // UTF-16 units).
    if (max_char > 0xFEFF) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(max_char));
        fail(std::string(name) + " lies beyond the last charset block an index can hold (U+FEFF)");
    }
    // One 16-byte charset block per 256 code points up to the highest character; U+FEFF gives 255
    // blocks, the most a byte holds.
    at.nblocks = r.alphabet.empty() ? 0 : max_char / 256 + 1;
    at.charsets = t.grow(16 * at.nblocks);
    t.name("charsets", at.charsets);
    for (std::size_t k = 0; k < at.nblocks; ++k) {
        int lo = 256, hi = -1;
        for (const auto& a : r.alphabet)
            if (a.first / 256 == k) {
                lo = std::min<int>(lo, a.first % 256);
                hi = std::max<int>(hi, a.first % 256);
            }
        std::size_t cb = at.charsets + 16 * k;
        t.name("charset." + std::to_string(k), cb);
        // A block without characters gets last 0 and first 1, an empty range, and points at
        // itself.
        if (hi < 0) {
            t.bytes[cb + 1] = 0;
            t.bytes[cb + 5] = 1;
            be16(t.bytes, cb + 8, t.loc(cb));
            continue;
        }
        // The block holds the range's last and first low byte, its length and the location of its
        // code table, one 16-bit entry per code point, zero for code points outside the alphabet;
        // narrow tables write low byte first.
        t.bytes[cb + 1] = static_cast<std::uint8_t>(hi);
        t.bytes[cb + 5] = static_cast<std::uint8_t>(lo);
        std::size_t n = hi - lo + 1;
        be16(t.bytes, cb + 6, static_cast<std::uint32_t>(n));
        std::size_t codes = t.grow(2 * n);
        be16(t.bytes, cb + 8, t.loc(codes));
        t.name("charset-codes." + std::to_string(k), codes);
        for (const auto& a : r.alphabet)
            if (a.first / 256 == k) {
                std::size_t e = codes + 2 * (a.first % 256 - lo);
                std::uint16_t v = a.second.word();
                if (m.wide_alphatables)
                    be16(t.bytes, e, v);
                else {
                    t.bytes[e] = static_cast<std::uint8_t>(v);
                    t.bytes[e + 1] = static_cast<std::uint8_t>(v >> 8);
                }
            }
    }
}

// The pointer tables of the jumps, and the optional tables A and B.
void write_pointer_tables(table_block& t, const model& m, const resolved& r, const fsm_block& fsm,
                          table_layout& at) {
    // Each pointer table is aligned to 4 by location, with P-byte big-endian entries in jump-index
    // order; tables A and B are four bytes each with a fixed first byte.
    auto pointer_table = [&](const std::vector<std::uint32_t>& p, const char* name) {
        t.pad_to(4, 0);
        std::size_t a = t.grow(r.P * p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            std::uint32_t v = p[i];
            for (int b = 0; b < r.P; ++b)
                t.bytes[a + r.P * i + b] = static_cast<std::uint8_t>(v >> (8 * (r.P - 1 - b)));
        }
        t.name(name, a);
        return a;
    };
    at.p1 = pointer_table(fsm.ptr1, "pointer-table-1");
    at.p2 = pointer_table(fsm.ptr2, "pointer-table-2");
    if (m.optional_tables) {
        at.ta = t.grow(4);
        at.tbb = t.grow(4);
        t.bytes[at.ta] = 0xA0;
        t.bytes[at.tbb] = 0xB0;
        t.name("table-a", at.ta);
        t.name("table-b", at.tbb);
    }
}

// The order of the calls is the order of the structures in the table block.
table_layout write_tables(table_block& t, const model& m, const resolved& r, const fsm_block& fsm) {
    table_layout at;
    write_start_states(t, m, r, fsm, at);
    write_modes(t, r, at);
    write_alphabet(t, m, r, at);
    write_pointer_tables(t, m, r, fsm, at);
    return at;
}

// The header's fields sit at fixed offsets: the base at byte 7 when wide, 3 when narrow, the
// encoding's bytes, every table's location, the machine count and the FSM block's length at 68;
// the rest stays zero.
std::vector<std::uint8_t> header(const model& m, const resolved& r, const table_block& t, const table_layout& at,
                                 const fsm_block& fsm) {
    std::vector<std::uint8_t> h(92, 0);
    if (m.wide) {
        h[5] = 1;
        h[7] = m.base;
    } else {
        h[3] = m.base;
    }
    h[4] = r.TYPE;
    be16(h, 12, t.loc(at.p1));
    be16(h, 14, t.loc(at.p2));
    be16(h, 18, t.loc(t.bytes.size()));
    be16(h, 20, t.loc(at.charsets));
    h[23] = r.ESC;
    h[24] = r.J1;
    h[25] = r.J2;
    h[26] = r.JA;
    h[27] = r.L0;
    be16(h, 30, t.loc(at.mode_table));
    h[34] = static_cast<std::uint8_t>((m.optional_tables ? 1 : 0) | (m.wide_alphatables ? 2 : 0));
    h[35] = r.TABLE;
    be16(h, 42, t.loc(at.start_vector));
    h[46] = r.W;
    h[47] = static_cast<std::uint8_t>(m.machines.size());
    h[51] = static_cast<std::uint8_t>((m.code_first ? 0x80 : 0) | (m.dense_range ? 0x40 : 0) |
                                      (m.dense_offsets ? 0x20 : 0));
    h[52] = r.EPS;
    h[54] = static_cast<std::uint8_t>(r.max_fill);
    be16(h, 56, t.loc(at.dict));
    h[58] = static_cast<std::uint8_t>(r.P);
    // Pointer table 1's length must fit one byte.
    if (fsm.ptr1.size() > 255)
        fail("pointer table 1 too long");
    h[59] = static_cast<std::uint8_t>(fsm.ptr1.size());
    be16(h, 60, static_cast<std::uint32_t>(fsm.ptr2.size()));
    be16(h, 62, t.loc(at.ftable));
    be32(h, 68, static_cast<std::uint32_t>(fsm.bytes.size()));
    if (m.optional_tables) {
        be16(h, 72, t.loc(at.ta));
        be16(h, 74, t.loc(at.tbb));
    }
    h[82] = static_cast<std::uint8_t>(at.nblocks);
    h[86] = r.NID;
    be16(h, 90, t.loc(at.space));
    return h;
}

// Every named symbol of the image, for the tests' checks.
void name_symbols(fsm_image& img, const resolved& r) {
    // Specials are entered first and win; tags and mode symbols only take names not yet used, so a
    // repeated name keeps its first code. ESC and TABLELABEL are set last and replace any symbol
    // of that name.
    for (const auto& s : r.special)
        img.symbols[s.first] = s.second;
    for (const auto& s : r.tag)
        img.symbols.emplace(s.first, s.second);
    for (const auto& mb : r.modes)
        for (const auto& s : mb.second)
            img.symbols.emplace(s.first, s.second);
    img.symbols["ESC"] = symbol_code{r.ESC, 0};
    img.symbols["TABLELABEL"] = symbol_code{r.TABLE, 0};
    img.chars = r.by_char;
}

}  // namespace

// ---------------------------------------------------------------------------

std::size_t fsm_image::at(const std::string& name) const {
    // The file offset of a named structure, as table_block::name recorded it.
    auto it = where.find(name);
    if (it == where.end())
        fail("no structure " + name);
    return it->second;
}

// Named symbols first, then a one-character name looked up in the alphabet.
symbol_code fsm_image::symbol(const std::string& name) const {
    auto it = symbols.find(name);
    if (it != symbols.end())
        return it->second;
    std::vector<std::uint32_t> cps = utf8_decode(name);
    if (cps.size() == 1) {
        auto c = chars.find(cps[0]);
        if (c != chars.end())
            return c->second;
    }
    fail("no symbol " + name);
}

// With base 92 a file offset equals its location; with base 100, file offset 92 is location 100.
std::uint16_t fsm_image::location_of(std::size_t file_offset) const {
    return static_cast<std::uint16_t>(file_offset - 92 + base);
}

void fsm_image::put8(std::size_t offset, std::uint8_t v) { bytes.at(offset) = v; }

// at() on the last byte throws before any byte changes; put32 checks the same way.
void fsm_image::put16(std::size_t offset, std::uint16_t v) {
    bytes.at(offset + 1);
    be16(bytes, offset, v);
}

void fsm_image::put32(std::size_t offset, std::uint32_t v) {
    bytes.at(offset + 3);
    be32(bytes, offset, v);
}

std::uint16_t fsm_image::get16(std::size_t offset) const {
    return static_cast<std::uint16_t>((bytes.at(offset) << 8) | bytes.at(offset + 1));
}

std::uint32_t fsm_image::get32(std::size_t offset) const {
    return (std::uint32_t(get16(offset)) << 16) | get16(offset + 2);
}

// A length past the end keeps every byte.
fsm_image fsm_image::truncated(std::size_t length) const {
    fsm_image copy = *this;
    copy.bytes.resize(std::min(length, bytes.size()));
    return copy;
}

// The names' bytes in the image's symbol layout, ended by a 0 byte.
std::vector<std::uint8_t> code_string(const fsm_image& image, const std::vector<std::string>& names) {
    std::vector<std::uint8_t> out;
    for (const std::string& n : names)
        put_symbol(out, image.symbol(n), image.code_first, image.esc);
    out.push_back(0);
    return out;
}

// Machines are encoded before the tables, since start blocks and pointer tables need their
// positions; the image is the header, the table block ("table", file offset 92) and the FSM block
// ("fsm"), with the symbol names kept for checks.
fsm_image write_fsm_image(const std::string& description) {
    model m = parse(description);
    resolved r = resolve(m);
    const fsm_block fsm = write_machines(m, r);
    table_block t(m.base);
    const table_layout at = write_tables(t, m, r, fsm);
    fsm_image img;
    img.base = m.base;
    img.code_first = m.code_first;
    img.esc = r.ESC;
    img.bytes = header(m, r, t, at, fsm);
    img.bytes.insert(img.bytes.end(), t.bytes.begin(), t.bytes.end());
    img.where = t.where;
    img.where["table"] = 92;
    img.where["fsm"] = img.bytes.size();
    img.bytes.insert(img.bytes.end(), fsm.bytes.begin(), fsm.bytes.end());
    name_symbols(img, r);
    return img;
}

}  // namespace lexicon_test
