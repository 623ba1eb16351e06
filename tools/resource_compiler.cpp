#include "tools/resource_compiler.h"

#include "tools/writers/cjk_files.h"
#include "tools/writers/fsm_image_writer.h"
#include "tools/writers/hmm_model_writer.h"
#include "tools/writers/utf8.h"

#include "kit/foundation/bstream_unicode_buffer.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/unicode_utilities.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace resource_compiler {

namespace {

std::string where(const std::string& file, int line) {
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The lines of a text, without their line ends (a CR before LF included).
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

// A line without its comment: '#' at the start or after a blank.
std::string uncommented(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// The characters of UTF-8 text, each as its own UTF-8 string; malformed
// text is refused.
std::vector<std::string> characters_of(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > utf8.size())
            throw std::invalid_argument("malformed UTF-8");
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80)
                throw std::invalid_argument("malformed UTF-8");
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

std::uint32_t code_point(const std::string& c) {
    const unsigned char b = static_cast<unsigned char>(c[0]);
    std::uint32_t v = c.size() == 1 ? b : c.size() == 2 ? (b & 0x1F) : c.size() == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t i = 1; i < c.size(); ++i)
        v = (v << 6) | (static_cast<unsigned char>(c[i]) & 0x3F);
    return v;
}

std::string hex(std::uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(v));
    return buffer;
}

// The members of a charset item: its characters as they stand, or
// U+XXXX, U+XXXX-U+YYYY (every character of the range), or CLASS:RANGE, the
// characters of the range in one of the kit's classes: "letter" (its word
// characters: letters and combining marks), "digit", "upper" (upper-case
// letters) and "lower" (the other letters and marks); or not:CHARS, which
// takes these characters out of the members before it.
void charset_members(const std::string& item, std::vector<std::uint32_t>& out) {
    const std::size_t colon = item.find(':');
    const std::string kind = colon == std::string::npos ? "" : item.substr(0, colon);
    const std::string range = colon == std::string::npos ? item : item.substr(colon + 1);
    auto point = [&](const std::string& t, std::uint32_t& v) {
        if (t.size() < 6 || t.size() > 8 || t.compare(0, 2, "U+") != 0 ||
            t.find_first_not_of("0123456789ABCDEFabcdef", 2) != std::string::npos)
            return false;
        v = static_cast<std::uint32_t>(std::stoul(t.substr(2), nullptr, 16));
        return true;
    };
    if (kind == "not") {
        // not:CHARS takes characters out of the members so far.
        for (const std::string& c : characters_of(range))
            out.erase(std::remove(out.begin(), out.end(), code_point(c)), out.end());
        return;
    }
    std::uint32_t low = 0, high = 0;
    const std::size_t dash = range.find('-', 1);
    const bool is_range = dash == std::string::npos ? point(range, low) && point(range, high)
                                                    : point(range.substr(0, dash), low) &&
                                                          point(range.substr(dash + 1), high);
    if (!is_range) {
        if (!kind.empty() && (kind == "letter" || kind == "digit" || kind == "upper" || kind == "lower"))
            throw std::invalid_argument("\"" + item + "\" is not CLASS:U+XXXX-U+YYYY");
        for (const std::string& c : characters_of(item))
            out.push_back(code_point(c));
        return;
    }
    if (low > high)
        throw std::invalid_argument("\"" + item + "\" is an empty range");
    if (high > 0xFEFF)
        throw std::invalid_argument("\"" + item + "\" goes past U+FEFF, the last character an index holds");
    using velnor::unicode_utilities;
    for (std::uint32_t c = low; c <= high; ++c) {
        const bool letter = unicode_utilities::is_alphabetic(c) || unicode_utilities::is_combining_diacritic(c);
        bool wanted = true;
        if (kind == "letter")
            wanted = letter;
        else if (kind == "digit")
            wanted = unicode_utilities::is_digit(c);
        else if (kind == "upper")
            wanted = letter && unicode_utilities::is_upper_case(c);
        else if (kind == "lower")
            wanted = letter && !unicode_utilities::is_upper_case(c);
        else if (!kind.empty())
            throw std::invalid_argument("unknown class \"" + kind + "\" (letter, digit, upper or lower)");
        if (wanted)
            out.push_back(c);
    }
}

// "line 7: reason" from the writers, as (7, "reason"); anything else as
// (0, text).
std::pair<int, std::string> split_line_message(const std::string& message) {
    if (message.compare(0, 5, "line ") == 0) {
        std::size_t colon = message.find(": ");
        if (colon != std::string::npos) {
            try {
                return {std::stoi(message.substr(5, colon - 5)), message.substr(colon + 2)};
            } catch (const std::exception&) {
            }
        }
    }
    return {0, message};
}

// An FSM description made by the compiler, with the source line of every
// line it writes, so that the writer's complaints name the source.
struct generated_description {
    std::string text;
    std::vector<int> source_lines;

    void add(const std::string& line, int source_line) {
        text += line + "\n";
        source_lines.push_back(source_line);
    }
};

std::string write_image(const std::string& file, const generated_description& d) {
    try {
        return lexicon_test::write_fsm_image(d.text).data();
    } catch (const lexicon_test::image_error& e) {
        const auto [line, reason] = split_line_message(e.what());
        const int source_line = line > 0 && line <= static_cast<int>(d.source_lines.size()) ? d.source_lines[line - 1] : 0;
        throw source_error(file, source_line, reason);
    }
}

}  // namespace

source_error::source_error(const std::string& file, int line, const std::string& reason)
    : std::runtime_error(where(file, line) + ": " + reason), s_file(file), s_line(line), s_reason(reason) {}

// ---------------------------------------------------------------------------
// FSM descriptions

std::string compile_fsm(const std::string& file, const std::string& text, std::vector<std::string>* also) {
    std::map<std::string, std::string> macros;
    std::set<std::uint32_t> declared;
    generated_description d;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int line_number = static_cast<int>(n + 1);
        // $NAME stands for the tokens of an earlier definition (in
        // definitions too).
        std::string line = uncommented(lines[n]);
        for (std::size_t at = line.find('$'); at != std::string::npos; at = line.find('$', at)) {
            std::size_t end = at + 1;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_' ||
                                         line[end] == '-'))
                ++end;
            const std::string name = line.substr(at + 1, end - at - 1);
            auto m = macros.find(name);
            if (m == macros.end())
                throw source_error(file, line_number, "$" + name + " is not defined");
            line.replace(at, end - at, m->second);
            at += m->second.size();
        }
        const std::vector<std::string> w = words_of(line);
        if (!w.empty() && w[0] == "also") {
            if (w.size() < 2)
                throw source_error(file, line_number, "also needs the names of further files");
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i].find('/') != std::string::npos)
                    throw source_error(file, line_number, "\"" + w[i] + "\" is not a file name");
                if (also)
                    also->push_back(w[i]);
            }
            d.add("", line_number);
            continue;
        }
        if (!w.empty() && (w[0] == "define" || w[0] == "charset")) {
            if (w.size() < 3)
                throw source_error(file, line_number, w[0] + " needs a name and its tokens");
            std::string body;
            if (w[0] == "define") {
                for (std::size_t i = 2; i < w.size(); ++i)
                    body += (i > 2 ? " " : "") + w[i];
            } else {
                std::vector<std::uint32_t> members;
                try {
                    for (std::size_t i = 2; i < w.size(); ++i)
                        charset_members(w[i], members);
                } catch (const std::invalid_argument& e) {
                    throw source_error(file, line_number, e.what());
                }
                // Each member by its code point, so that characters a path
                // reads specially ("0", "(", "|") stay characters; members not
                // declared yet join the alphabet here, in their order.
                std::set<std::uint32_t> in_body;
                for (std::uint32_t c : members) {
                    if (!in_body.insert(c).second)
                        continue;
                    if (declared.insert(c).second)
                        d.add("char " + hex(c), line_number);
                    body += (body.empty() ? "( {" : " | {") + hex(c) + "}";
                }
                if (body.empty())
                    throw source_error(file, line_number, "charset " + w[1] + " has no characters");
                body += " )";
            }
            macros[w[1]] = body;
            d.add("", line_number);
            continue;
        }
        // The characters the source declares, so that charsets add only
        // the others.
        try {
            if (w.size() >= 2 && w[0] == "alphabet") {
                for (std::size_t i = 1; i < w.size(); ++i)
                    for (const std::string& c : characters_of(w[i]))
                        declared.insert(code_point(c));
            } else if (w.size() >= 2 && w[0] == "char") {
                const std::string name = w[1].substr(0, w[1].find('='));
                if (name.size() > 2 && name.compare(0, 2, "U+") == 0)
                    declared.insert(static_cast<std::uint32_t>(std::stoul(name.substr(2), nullptr, 16)));
                else if (characters_of(name).size() == 1)
                    declared.insert(code_point(name));
            }
        } catch (const std::exception&) {
            // The writer names the fault of a malformed declaration.
        }
        d.add(line, line_number);
    }
    return write_image(file, d);
}

// ---------------------------------------------------------------------------
// Tagger models
//
//   tags Det Adj Nn ...          the tag table, in order (once, first)
//   default -3000                the score of every move not given
//   initial Det=-100 Nn=-300     scores of starting with a tag
//   from Det: Adj=-150 Nn=-50    scores of moving from Det to each tag
//   class Nn Vb: Nn=-10 Vb=-30   an ambiguity class and its emission block,
//                                in the order the decoder scans it; the
//                                first class given is class 0, which also
//                                serves words without tags
// Every tag that no class lists alone gets the class of itself (after the
// classes given), so that a word with one tag is tagged with it. Scores
// must be negative.

namespace {

std::int32_t score_of(const std::string& file, int line, const std::string& text) {
    try {
        std::size_t used = 0;
        long v = std::stol(text, &used);
        if (used == text.size() && v < 0 && v > INT32_MIN)
            return static_cast<std::int32_t>(v);
    } catch (const std::exception&) {
    }
    throw source_error(file, line, "\"" + text + "\" is not a negative score");
}

velnor_test::hmm_model read_model(const std::string& file, const std::string& text) {
    velnor_test::hmm_model model;
    model.description = "sample tagger model (" + std::filesystem::path(file).filename().string() + ")\n";
    std::map<std::string, std::size_t> number;
    std::int32_t fallback = -3000;
    std::map<std::string, std::int32_t> initial;
    std::map<std::pair<std::size_t, std::size_t>, std::int32_t> moves;  // (into, from)
    std::set<std::string> classes;
    auto tag_index = [&](int line, const std::string& name) {
        auto it = number.find(name);
        if (it == number.end())
            throw source_error(file, line, "unknown tag \"" + name + "\"");
        return it->second;
    };
    // "NAME=SCORE"
    auto assignment = [&](int line, const std::string& token) {
        std::size_t eq = token.find('=');
        if (eq == std::string::npos || eq == 0)
            throw source_error(file, line, "\"" + token + "\" is not TAG=SCORE");
        const std::string name = token.substr(0, eq);
        tag_index(line, name);
        return std::make_pair(name, score_of(file, line, token.substr(eq + 1)));
    };
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int line = static_cast<int>(n + 1);
        std::vector<std::string> w = words_of(uncommented(lines[n]));
        if (w.empty())
            continue;
        if (w[0] != "tags" && model.tags.empty())
            throw source_error(file, line, "the model begins with its \"tags\" line");
        if (w[0] == "tags") {
            if (!model.tags.empty())
                throw source_error(file, line, "a second \"tags\" line");
            if (w.size() < 2)
                throw source_error(file, line, "a model without tags");
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i].find_first_of("[]") != std::string::npos)
                    throw source_error(file, line, "a tag name holds no bracket: \"" + w[i] + "\"");
                // '=' ends the tag in TAG=SCORE here and in TAG=STEM in
                // word lists: such a tag could never be named.
                if (w[i].find('=') != std::string::npos)
                    throw source_error(file, line, "a tag name holds no '=': \"" + w[i] + "\"");
                if (!number.emplace(w[i], model.tags.size()).second)
                    throw source_error(file, line, "tag \"" + w[i] + "\" given twice");
                model.tags.push_back(w[i]);
            }
        } else if (w[0] == "default") {
            if (w.size() != 2)
                throw source_error(file, line, "\"default\" takes one score");
            fallback = score_of(file, line, w[1]);
        } else if (w[0] == "initial") {
            for (std::size_t i = 1; i < w.size(); ++i) {
                const auto a = assignment(line, w[i]);
                initial[a.first] = a.second;
            }
        } else if (w[0] == "from") {
            if (w.size() < 2 || w[1].empty() || w[1].back() != ':')
                throw source_error(file, line, "\"from TAG:\" expected");
            const std::size_t from = tag_index(line, w[1].substr(0, w[1].size() - 1));
            for (std::size_t i = 2; i < w.size(); ++i) {
                const auto a = assignment(line, w[i]);
                moves[{number.at(a.first), from}] = a.second;
            }
        } else if (w[0] == "class") {
            velnor_test::hmm_class c;
            std::vector<std::string> members;
            std::size_t i = 1;
            for (; i < w.size(); ++i) {
                std::string name = w[i];
                const bool last = !name.empty() && name.back() == ':';
                if (last)
                    name.pop_back();
                tag_index(line, name);
                members.push_back(name);
                if (last)
                    break;
            }
            if (i == w.size() || members.empty())
                throw source_error(file, line, "\"class TAG...: TAG=SCORE...\" expected");
            std::vector<std::string> sorted = members;
            std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
            for (const std::string& m : sorted)
                c.name += "[" + m + "]";
            if (!classes.insert(c.name).second)
                throw source_error(file, line, "class " + c.name + " given twice");
            for (++i; i < w.size(); ++i) {
                const auto a = assignment(line, w[i]);
                if (std::find(members.begin(), members.end(), a.first) == members.end())
                    throw source_error(file, line, "tag \"" + a.first + "\" is not in the class");
                c.emissions.push_back({a.first, a.second});
            }
            if (c.emissions.empty())
                throw source_error(file, line, "class " + c.name + " emits no tag");
            model.classes.push_back(c);
        } else {
            throw source_error(file, line, "unknown line \"" + w[0] + "\"");
        }
    }
    if (model.tags.empty())
        throw source_error(file, 0, "a model without tags");
    for (const std::string& t : model.tags)
        if (!classes.count("[" + t + "]"))
            model.classes.push_back({"[" + t + "]", {{t, -1}}});
    for (const std::string& t : model.tags)
        model.initial.push_back(initial.count(t) ? initial.at(t) : fallback);
    for (std::size_t into = 0; into < model.tags.size(); ++into) {
        std::vector<std::int32_t> row;
        for (std::size_t from = 0; from < model.tags.size(); ++from) {
            auto it = moves.find({into, from});
            row.push_back(it != moves.end() ? it->second : fallback);
        }
        model.transitions.push_back(row);
    }
    return model;
}

}  // namespace

std::string compile_model(const std::string& file, const std::string& text) {
    return velnor_test::write_hmm_model(read_model(file, text));
}

// ---------------------------------------------------------------------------
// Word lists
//
//   WORD... | TAG[=STEM] ...
//
// one entry per line: the word (several words for a multi-word term,
// separated by single blanks), a bar, and its analyses: each tag with the
// word's stem under that tag (the word itself when no stem is given; a
// stem holds no '=', which ends its tag). Every tag is one of the tagger's:
// those of P.hmm.model, the model the tagger of P disambiguates them with,
// when the directory holds it, else the kit's English tags (standard_tags).
// From the list come:
//   P.tagger-lexicon   word -> its tags (an acceptor)
//   P.stemmer          word -> its stems
//   P.tagged-stemmer   word and tag -> the stem under that tag
//   P.multiword        every multi-word entry (complete, tag C) and its
//                      beginnings (prefixes, tag P)
//   P.abbrev           every entry ending in '.' (tag A)

namespace {

// The kit's English tag set (the sample's model declares the same): the
// tags a word list may use when no model of its own stands beside it.
const char* const standard_tags[] = {"Det", "Pron", "Pos", "Nn",  "Nns", "Nn-Prop", "Vb",   "Vbz", "Vbd",   "Vbn",
                                     "Vbg", "Aux",  "Mod", "Adj", "Adv", "Prep",    "Conj", "Num", "Punct", "Abbr"};

// The language of a source named LANGUAGE-VARIANT.SUFFIX ("" when the
// name has no variant).
std::string language_of(const std::string& prefix) {
    const std::size_t dash = prefix.rfind('-');
    return dash == std::string::npos ? "" : prefix.substr(0, dash);
}

// UTF-8 text as the kit reads a document of the language: through the
// same character source, so that the compiled words are in the normal
// form the stages look words up in (decomposed for most languages,
// compatibility-composed for Japanese and Chinese). For a finite-state
// index (`for_index`), a character above U+FFFF comes out as its two
// UTF-16 units, the form an index holds it in, and one that no index
// holds is refused.
std::string document_form(const std::string& file, int line, const std::string& utf8, const std::string& language,
                          bool for_index = true) {
    try {
        characters_of(utf8);
    } catch (const std::invalid_argument& e) {
        throw source_error(file, line, e.what());
    }
    velnor::byte_array_byte_stream stream(utf8.data(), utf8.size());
    velnor::bstream_unicode_buffer source(stream, utf8.size() + 1, nullptr, 0, "utf_8");
    if (!language.empty())
        source.set_language(language.c_str());
    std::string out;
    while (source.refill_more()) {
        for (unsigned long i = 0; i < source.character_count; ++i) {
            const std::uint32_t c = source.characters()[i].code();
            if (!for_index) {
                writers::append_utf8(out, c);
                continue;
            }
            if (c >= 0xFF00 && c <= 0xFFFF) {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
                throw source_error(file, line, std::string(name) + " cannot stand in a finite-state lexicon");
            }
            if (c > 0xFFFF) {
                writers::append_utf8(out, 0xD800 + ((c - 0x10000) >> 10));
                writers::append_utf8(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                writers::append_utf8(out, c);
            }
        }
        source.position = source.character_count;
    }
    return out;
}

struct word_entry {
    std::string word;
    std::vector<std::pair<std::string, std::string>> analyses;  // tag, stem
    int line = 0;
};

// Codes of the blank and of the digit 0 in the generated machines, given
// explicitly: a path writes them as raw labels, since a blank cannot stand
// in a line and "0" stands for an empty side.
const char* const blank_code = "48";
const char* const zero_code = "52";

std::string escape_blank(const std::string& s, const std::string& blank) {
    std::string out;
    for (char c : s)
        out += c == ' ' ? blank : std::string(1, c);
    return out;
}

// The alphabet of a generated machine: every character of the texts, each
// on a line of its own by its code point (so that characters the writer's
// description format reads specially stay characters).
void declare_alphabet(generated_description& d, const std::set<std::string>& chars) {
    d.add(std::string("char U+0020=") + blank_code, 0);
    d.add(std::string("char U+0030=") + zero_code, 0);
    for (const std::string& c : chars)
        if (c != " " && c != "0")
            d.add("char " + hex(code_point(c)), 0);
}

// One character as a side of a path pair.
std::string path_side(const std::string& c) {
    if (c == " ")
        return std::string("{@") + blank_code + "}";
    if (c == "0")
        return std::string("{@") + zero_code + "}";
    return c;
}

void declare_tags(generated_description& d, const std::set<std::string>& tags) {
    std::string line = "tag";
    for (const std::string& t : tags)
        line += " " + t;
    d.add(line, 0);
}

// The path pairs that read `word` and write `stem`, character by character.
std::string transduction(const std::vector<std::string>& word, const std::vector<std::string>& stem) {
    auto side = [](const std::vector<std::string>& s, std::size_t i) -> std::string {
        return i < s.size() ? path_side(s[i]) : "0";
    };
    std::string out;
    for (std::size_t i = 0; i < std::max(word.size(), stem.size()); ++i) {
        const std::string a = side(word, i), b = side(stem, i);
        // The pair form keeps "(", ")" and "|" from reading as group tokens.
        out += " " + (a == b && a != "(" && a != ")" && a != "|" ? a : a + ":" + b);
    }
    return out;
}

}  // namespace

namespace {

// The letters an ending's beginning is made of: the lower-case letters of
// the Latin alphabets (U+0000 to U+017F) as documents hold them, that is
// the letters that do not decompose and the marks that the others
// decompose into.
const std::vector<std::string>& beginning_letters() {
    static const std::vector<std::string> letters = [] {
        std::set<std::uint32_t> found;
        using velnor::unicode_utilities;
        for (std::uint32_t c = 0; c <= 0x017F; ++c) {
            if (!unicode_utilities::is_alphabetic(c) || !unicode_utilities::is_lower_case(c))
                continue;
            std::string utf8;
            writers::append_utf8(utf8, c);
            for (const std::string& d : characters_of(document_form("", 0, utf8, "")))
                found.insert(code_point(d));
        }
        std::vector<std::string> out;
        for (std::uint32_t c : found) {
            std::string utf8;
            writers::append_utf8(utf8, c);
            out.push_back(utf8);
        }
        return out;
    }();
    return letters;
}

std::string alternatives(const std::vector<std::string>& chars) {
    std::string out;
    for (const std::string& c : chars)
        out += (out.empty() ? "( " : " | ") + path_side(c);
    return out + " )";
}

// The paths of the ending entries ("*ied | Vbd=*y"): a word that ends in
// the ending, read with the tag, gets the stem made of its beginning (two
// or more letters of beginning_letters()) and the stem's tail. A word
// listed with that tag takes no other stem than its own, and of two endings of
// one tag where one is the other with a letter in front (*ied, *ed), a
// word both read takes the longer one's. The beginnings are written as the
// trie of the excluded ones and, where a beginning leaves that trie, a
// letter the trie does not go on with.
void add_ending_paths(generated_description& d, const std::vector<word_entry>& entries,
                      const std::vector<word_entry>& endings) {
    const std::vector<std::string>& letters = beginning_letters();
    const std::set<std::string> letter_set(letters.begin(), letters.end());
    for (const word_entry& ending : endings) {
        const std::vector<std::string> suffix = characters_of(ending.word.substr(1));
        for (const auto& a : ending.analyses) {
            const std::string& tag = a.first;
            const std::vector<std::string> tail = characters_of(a.second.substr(1));
            // Letters that end no beginning: those of longer endings.
            std::set<std::string> refused;
            for (const word_entry& other : endings) {
                const std::vector<std::string> o = characters_of(other.word.substr(1));
                if (o.size() != suffix.size() + 1 || !std::equal(suffix.begin(), suffix.end(), o.begin() + 1))
                    continue;
                for (const auto& b : other.analyses)
                    if (b.first == tag)
                        refused.insert(o[0]);
            }
            auto is_beginning = [&](const std::vector<std::string>& x) {
                if (x.size() < 2 || refused.count(x.back()))
                    return false;
                for (const std::string& c : x)
                    if (!letter_set.count(c))
                        return false;
                return true;
            };
            // The trie of the listed words' beginnings: node -> next letters.
            std::map<std::vector<std::string>, std::set<std::string>> trie{{{}, {}}};
            std::set<std::vector<std::string>> listed;
            for (const word_entry& e : entries) {
                bool has_tag = false;
                for (const auto& b : e.analyses)
                    has_tag = has_tag || b.first == tag;
                const std::vector<std::string> w = characters_of(e.word);
                if (!has_tag || w.size() <= suffix.size() || !std::equal(suffix.rbegin(), suffix.rend(), w.rbegin()))
                    continue;
                const std::vector<std::string> x(w.begin(), w.end() - static_cast<long>(suffix.size()));
                if (!is_beginning(x))
                    continue;
                // A word whose listed stem is the ending's own needs no
                // exclusion.
                std::vector<std::string> guess = x;
                guess.insert(guess.end(), tail.begin(), tail.end());
                bool same = false;
                for (const auto& b : e.analyses)
                    same = same || (b.first == tag && characters_of(b.second) == guess);
                if (same)
                    continue;
                listed.insert(x);
                for (std::size_t k = 0; k < x.size(); ++k) {
                    const std::vector<std::string> node(x.begin(), x.begin() + static_cast<long>(k));
                    trie[node].insert(x[k]);
                    trie.emplace(std::vector<std::string>(x.begin(), x.begin() + static_cast<long>(k + 1)),
                                 std::set<std::string>());
                }
            }
            std::vector<std::string> last_letters;
            for (const std::string& c : letters)
                if (!refused.count(c))
                    last_letters.push_back(c);
            const std::string end = transduction(suffix, tail) + " *TAGSEP*:0 " + tag + ":0 EOS:0";
            auto spelled = [](const std::vector<std::string>& node) {
                std::string out;
                for (const std::string& c : node)
                    out += " " + path_side(c);
                return out;
            };
            std::string longer;  // beginnings that leave the trie and go on
            for (const auto& n : trie) {
                const std::vector<std::string>& node = n.first;
                if (!node.empty() && is_beginning(node) && !listed.count(node))
                    d.add("path" + spelled(node) + end, ending.line);
                std::vector<std::string> off, off_last;
                for (const std::string& c : letters)
                    if (!n.second.count(c)) {
                        off.push_back(c);
                        if (!refused.count(c))
                            off_last.push_back(c);
                    }
                if (!off_last.empty() && node.size() + 1 >= 2)
                    d.add("path" + spelled(node) + " " + alternatives(off_last) + end, ending.line);
                if (!off.empty())
                    longer += std::string(longer.empty() ? " (" : " |") + spelled(node) + " " + alternatives(off);
            }
            if (!longer.empty() && !last_letters.empty())
                d.add("path" + longer + " ) " + alternatives(letters) + "* " + alternatives(last_letters) + end,
                      ending.line);
        }
    }
}

}  // namespace

std::vector<compiled_file> compile_words(const std::string& file, const std::string& text,
                                         const source_reader& sibling) {
    std::string prefix = std::filesystem::path(file).filename().string();
    prefix = prefix.substr(0, prefix.size() - std::string(".words").size());
    const std::string language = language_of(prefix);
    // The tagger's tags: a word's tag outside them would be installed, yet
    // the model that disambiguates the word could never choose it.
    const std::string model_name = prefix + ".hmm.model";
    std::string model_text;
    bool has_model = true;
    try {
        model_text = sibling(model_name);
    } catch (const source_error&) {
        has_model = false;
    }
    const std::vector<std::string> tagger_tags =
        has_model ? read_model((std::filesystem::path(file).parent_path() / model_name).string(), model_text).tags
                  : std::vector<std::string>(std::begin(standard_tags), std::end(standard_tags));
    const std::set<std::string> known_tags(tagger_tags.begin(), tagger_tags.end());
    std::vector<word_entry> entries, endings;
    std::map<std::string, int> seen;
    std::set<std::string> chars, tags;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int line = static_cast<int>(n + 1);
        const std::string content = uncommented(lines[n]);
        if (words_of(content).empty())
            continue;
        const std::size_t bar = content.find('|');
        if (bar == std::string::npos)
            throw source_error(file, line, "\"WORD | TAG[=STEM]...\" expected");
        word_entry e;
        e.line = line;
        for (const std::string& w : words_of(content.substr(0, bar)))
            e.word += (e.word.empty() ? "" : " ") + w;
        if (e.word.empty())
            throw source_error(file, line, "an entry without a word");
        if (e.word.find_first_of("{}") != std::string::npos)
            throw source_error(file, line, "a word holds no brace: \"" + e.word + "\"");
        e.word = document_form(file, line, e.word, language);
        if (!seen.emplace(e.word, line).second)
            throw source_error(file, line,
                               "\"" + e.word + "\" is listed already (line " + std::to_string(seen[e.word]) + ")");
        for (const std::string& a : words_of(content.substr(bar + 1))) {
            const std::size_t eq = a.find('=');
            if (eq != std::string::npos && a.find('=', eq + 1) != std::string::npos)
                throw source_error(file, line,
                                   "\"" + a + "\" is not TAG=STEM: a stem cannot contain '=', which ends its tag");
            const std::string tag = a.substr(0, eq);
            const std::string stem =
                eq == std::string::npos ? e.word : document_form(file, line, a.substr(eq + 1), language);
            if (tag.empty() || stem.empty())
                throw source_error(file, line, "\"" + a + "\" is not TAG or TAG=STEM");
            if (tag.find_first_of("[]{}<>+") != std::string::npos)
                throw source_error(file, line, "tag \"" + tag + "\" holds one of []{}<>+");
            if (!known_tags.count(tag))
                throw source_error(file, line,
                                   "tag \"" + tag + "\" is not " +
                                       (has_model ? "in " + model_name
                                                  : "a standard tag (a list of other tags needs its model, " +
                                                        model_name + ")"));
            for (const auto& other : e.analyses)
                if (other.first == tag)
                    throw source_error(file, line, "tag \"" + tag + "\" given twice");
            e.analyses.push_back({tag, stem});
            tags.insert(tag);
        }
        if (e.analyses.empty())
            throw source_error(file, line, "\"" + e.word + "\" has no tag");
        if (e.word.size() > 1 && e.word[0] == '*') {
            if (e.word.find_first_of("* ", 1) != std::string::npos)
                throw source_error(file, line, "an ending is * and letters: \"" + e.word + "\"");
            for (const auto& a : e.analyses)
                if (a.second[0] != '*' || a.second.find('*', 1) != std::string::npos)
                    throw source_error(file, line, "the stem of an ending is * and letters: \"" + a.second + "\"");
            endings.push_back(e);
            continue;
        }
        try {
            for (const std::string& c : characters_of(e.word))
                chars.insert(c);
            for (const auto& a : e.analyses)
                for (const std::string& c : characters_of(a.second))
                    chars.insert(c);
        } catch (const std::invalid_argument& ex) {
            throw source_error(file, line, ex.what());
        }
        entries.push_back(e);
    }
    if (entries.empty())
        throw source_error(file, 0, "a word list without words");

    const std::string raw_blank = std::string("{@") + blank_code + "}";
    // Acceptors: the tagger lexicon, the phrases and the abbreviations.
    auto acceptor = [&](const std::set<std::string>& tag_set) {
        generated_description d;
        d.add("special *TAGSEP* EOS", 0);
        declare_alphabet(d, chars);
        declare_tags(d, tag_set);
        return d;
    };
    generated_description lexicon = acceptor(tags);
    for (const word_entry& e : entries) {
        std::string line = "word " + escape_blank(e.word, raw_blank) + " ->";
        for (const auto& a : e.analyses)
            line += " " + a.first;
        lexicon.add(line, e.line);
    }
    generated_description phrases = acceptor({"C", "P"}), abbreviations = acceptor({"A"});
    std::map<std::string, std::pair<bool, int>> phrase_kinds;  // text -> (complete, line)
    for (const word_entry& e : entries) {
        if (e.word.size() >= 2 && e.word.back() == '.')
            abbreviations.add("word " + escape_blank(e.word, raw_blank) + " -> A", e.line);
        if (e.word.find(' ') == std::string::npos)
            continue;
        phrase_kinds[e.word] = {true, e.line};
        for (std::size_t at = e.word.find(' '); at != std::string::npos; at = e.word.find(' ', at + 1))
            phrase_kinds.emplace(e.word.substr(0, at), std::make_pair(false, e.line));
    }
    for (const auto& p : phrase_kinds) {
        std::string kinds = p.second.first ? " C" : "";
        // A complete phrase that begins a longer one is a prefix too.
        for (const auto& q : phrase_kinds)
            if (q.first.size() > p.first.size() && q.first.compare(0, p.first.size() + 1, p.first + " ") == 0) {
                kinds += " P";
                break;
            }
        phrases.add("word " + escape_blank(p.first, raw_blank) + " ->" + kinds, p.second.second);
    }
    // An empty acceptor still needs a machine at "analyzer".
    if (phrase_kinds.empty())
        phrases.add("machine analyzer", 0);
    bool any_abbreviation = false;
    for (const word_entry& e : entries)
        any_abbreviation = any_abbreviation || (e.word.size() >= 2 && e.word.back() == '.');
    if (!any_abbreviation)
        abbreviations.add("machine analyzer", 0);

    // Transducers: word -> stem, and word with tag -> stem.
    if (!endings.empty())
        for (const std::string& c : beginning_letters())
            chars.insert(c);
    auto transducer = [&](bool with_tags) {
        generated_description d;
        // Fillers first: the states after a letter's fillers are one per
        // filler count, not one per letter.
        d.add("order fillers-first", 0);
        d.add("set NID 36", 0);
        d.add("set EPS 40", 0);
        d.add("set LIMIT 44", 0);
        d.add("set ESC 44", 0);
        d.add("set TABLE 56", 0);
        d.add("special EOS *TAGSEP*", 0);
        declare_alphabet(d, chars);
        if (with_tags)
            declare_tags(d, tags);
        d.add("machine analyzer", 0);
        return d;
    };
    generated_description stemmer = transducer(false), tagged = transducer(true);
    if (!endings.empty())
        add_ending_paths(tagged, entries, endings);
    for (const word_entry& e : entries) {
        const std::vector<std::string> word = characters_of(e.word);
        std::set<std::string> stems;
        for (const auto& a : e.analyses) {
            const std::vector<std::string> stem = characters_of(a.second);
            if (stems.insert(a.second).second)
                stemmer.add("path" + transduction(word, stem) + " EOS:0", e.line);
            tagged.add("path" + transduction(word, stem) + " *TAGSEP*:0 " + a.first + ":0 EOS:0", e.line);
        }
    }
    return {{prefix + ".tagger-lexicon", write_image(file, lexicon), file},
            {prefix + ".stemmer", write_image(file, stemmer), file},
            {prefix + ".tagged-stemmer", write_image(file, tagged), file},
            {prefix + ".multiword", write_image(file, phrases), file},
            {prefix + ".abbrev", write_image(file, abbreviations), file}};
}

// ---------------------------------------------------------------------------
// CJK dictionaries
//
//   default COST            the cost of every connection not listed
//   connect FROM TO COST    the cost of a word of FROM followed by one of
//                           TO; each side is BOS (the sentence start, FROM
//                           only), EOS (its end, TO only), * (any word) or a
//                           tag with the tags under it ("Nn" covers Nn+G
//                           and Nn-Prop+G), with ".FORM" for one
//                           conjugation form; later lines override earlier
//   word KEY TAG [conj=TYPE] [weight=N] [base=BASE]
//                           a dictionary word: for a conjugating word the
//                           key is its stem and TYPE a type of P.cforms.utf8
//
// P.dictionary makes P.matrix, P.matrix-table, P.pat and P.index, with the
// tags of P.grammar. The connection table has row 0 for the sentence start
// and end, one row per tag of the grammar, and one row per form of each
// conjugating tag and type the words use; every row is a state and a
// column of the matrix of its own.

namespace {

// A tiny s-expression reader for the grammar and the conjugation table:
// atoms and lists, ';' comments, line numbers for messages.
struct sexp {
    std::string atom;  // empty for a list
    std::vector<sexp> items;
    int line = 0;
    bool is_list = false;
};

class sexp_reader {
public:
    sexp_reader(const std::string& file, const std::string& text) : s_file(file), s_text(text) {}

    // The next top-level expression; false at the end.
    bool next(sexp& out) {
        skip();
        if (s_at >= s_text.size())
            return false;
        out = read();
        return true;
    }

private:
    void skip() {
        while (s_at < s_text.size()) {
            const char c = s_text[s_at];
            if (c == ';') {
                while (s_at < s_text.size() && s_text[s_at] != '\n')
                    ++s_at;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (c == '\n')
                    ++s_line;
                ++s_at;
            } else {
                return;
            }
        }
    }
    sexp read() {
        skip();
        sexp e;
        e.line = s_line;
        if (s_at >= s_text.size())
            throw source_error(s_file, s_line, "the file ends inside a list");
        if (s_text[s_at] == ')')
            throw source_error(s_file, s_line, "\")\" without its \"(\"");
        if (s_text[s_at] == '(') {
            ++s_at;
            e.is_list = true;
            for (skip(); s_at < s_text.size() && s_text[s_at] != ')'; skip())
                e.items.push_back(read());
            if (s_at >= s_text.size())
                throw source_error(s_file, e.line, "\"(\" without its \")\"");
            ++s_at;
            return e;
        }
        const std::size_t start = s_at;
        while (s_at < s_text.size() && std::string(" \t\r\n();").find(s_text[s_at]) == std::string::npos)
            ++s_at;
        e.atom = s_text.substr(start, s_at - start);
        return e;
    }

    std::string s_file;
    const std::string& s_text;
    std::size_t s_at = 0;
    int s_line = 1;
};

// The tag names of a grammar in table order (entry 0 is the root), as the
// tag table numbers them: depth first, '%' and the part after '/' left out.
void number_classes(const std::string& file, const sexp& e, std::vector<std::string>& names) {
    if (!e.is_list || e.items.empty() || e.items[0].is_list)
        throw source_error(file, e.line, "a class is a list that begins with its name");
    std::string name = e.items[0].atom;
    if (!name.empty() && name.back() == '%')
        name.pop_back();
    name = name.substr(0, name.find('/'));
    if (name.empty())
        throw source_error(file, e.line, "a class without a name");
    names.push_back(name);
    for (std::size_t i = 1; i < e.items.size(); ++i)
        number_classes(file, e.items[i], names);
}

struct conjugation {
    std::string type;
    std::vector<std::string> forms;  // form k is forms[k - 1]
};

struct connection_row {
    int pos = 0;
    int type = 0;
    int form = 0;
    std::string tag;        // "" for row 0
    std::string form_name;  // "" when the row is no conjugation form
};

// "Nn" covers Nn, Nn+G and Nn-Prop+G.
bool covers(const std::string& selector_tag, const std::string& tag) {
    return tag == selector_tag || (tag.size() > selector_tag.size() && tag.compare(0, selector_tag.size(), selector_tag) == 0 &&
                                   (tag[selector_tag.size()] == '+' || tag[selector_tag.size()] == '-'));
}

}  // namespace

std::vector<compiled_file> compile_dictionary(const std::string& file, const std::string& text,
                                              const source_reader& sibling) {
    const std::string base = std::filesystem::path(file).filename().string();
    const std::string prefix = base.substr(0, base.size() - std::string(".dictionary").size());
    const std::string directory = std::filesystem::path(file).parent_path().string();
    auto sibling_path = [&](const std::string& name) { return (std::filesystem::path(directory) / name).string(); };

    // The tags of the grammar and the conjugation types.
    std::vector<std::string> tags{"BOS/EOS"};
    {
        const std::string name = prefix + ".grammar";
        const std::string grammar = sibling(name);
        sexp_reader reader(sibling_path(name), grammar);
        for (sexp e; reader.next(e);)
            number_classes(sibling_path(name), e, tags);
    }
    std::vector<conjugation> types;
    {
        const std::string name = prefix + ".cforms.utf8";
        const std::string cforms = sibling(name);
        sexp_reader reader(sibling_path(name), cforms);
        for (sexp e; reader.next(e);) {
            if (!e.is_list || e.items.size() < 2 || e.items[0].is_list || !e.items[1].is_list)
                throw source_error(sibling_path(name), e.line, "a conjugation type is (TYPE (FORM...))");
            conjugation c{e.items[0].atom, {}};
            for (const sexp& form : e.items[1].items) {
                if (!form.is_list || form.items.empty() || form.items[0].is_list)
                    throw source_error(sibling_path(name), form.line, "a form is (NAME ENDING ...)");
                c.forms.push_back(form.items[0].atom);
            }
            types.push_back(c);
        }
    }
    auto tag_index = [&](int line, const std::string& tag) {
        for (std::size_t i = 1; i < tags.size(); ++i)
            if (tags[i] == tag)
                return static_cast<int>(i);
        throw source_error(file, line, "tag \"" + tag + "\" is not in " + prefix + ".grammar");
    };
    auto type_index = [&](int line, const std::string& type) {
        for (std::size_t i = 0; i < types.size(); ++i)
            if (types[i].type == type)
                return static_cast<int>(i + 1);
        throw source_error(file, line, "conjugation type \"" + type + "\" is not in " + prefix + ".cforms.utf8");
    };
    auto number = [&](int line, const std::string& what, const std::string& value, long low, long high) {
        try {
            std::size_t used = 0;
            const long v = std::stol(value, &used);
            if (used == value.size() && v >= low && v <= high)
                return v;
        } catch (const std::exception&) {
        }
        throw source_error(file, line,
                           what + " \"" + value + "\" is not a number from " + std::to_string(low) + " to " +
                               std::to_string(high));
    };

    struct rule {
        std::string from, to;
        int cost;
    };
    struct word {
        cjk_test::pat_entry entry;
        int tag = 0;
        int type = 0;
        int line = 0;
    };
    long fallback = 3000;
    std::vector<rule> rules;
    std::vector<word> words;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int line = static_cast<int>(n + 1);
        const std::vector<std::string> w = words_of(uncommented(lines[n]));
        if (w.empty())
            continue;
        if (w[0] == "default" && w.size() == 2) {
            fallback = number(line, "cost", w[1], 0, 30000);
        } else if (w[0] == "connect" && w.size() == 4) {
            for (const std::string& side : {w[1], w[2]}) {
                const std::string tag = side.substr(0, side.find('.'));
                if (tag != "*" && tag != "BOS" && tag != "EOS") {
                    bool any = false;
                    for (std::size_t i = 1; i < tags.size(); ++i)
                        any = any || covers(tag, tags[i]);
                    if (!any)
                        throw source_error(file, line, "no tag of " + prefix + ".grammar is \"" + tag + "\" or under it");
                }
            }
            if (w[1] == "EOS" || w[2] == "BOS")
                throw source_error(file, line, "a connection goes from BOS and to EOS, not the other way");
            rules.push_back({w[1], w[2], static_cast<int>(number(line, "cost", w[3], 0, 30000))});
        } else if (w[0] == "word" && w.size() >= 3) {
            word x;
            x.line = line;
            // In the normal form the analyser reads the language's text in.
            x.entry.key = document_form(file, line, w[1], language_of(prefix), false);
            x.tag = tag_index(line, w[2]);
            x.entry.weight = 1000;
            for (std::size_t i = 3; i < w.size(); ++i) {
                const std::size_t eq = w[i].find('=');
                const std::string key = w[i].substr(0, eq), value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
                if (key == "conj" && !value.empty())
                    x.type = type_index(line, value);
                else if (key == "weight")
                    x.entry.weight = static_cast<int>(number(line, "weight", value, 0, 60024));
                else if (key == "base" && value.find('=') != std::string::npos)
                    throw source_error(file, line,
                                       "\"" + w[i] + "\" is not base=BASE: a base cannot contain '=', which ends "
                                       "its key");
                else if (key == "base" && !value.empty())
                    x.entry.base = value;
                else
                    throw source_error(file, line, "\"" + w[i] + "\" is not conj=TYPE, weight=N or base=BASE");
            }
            words.push_back(x);
        } else {
            throw source_error(file, line,
                               "\"default COST\", \"connect FROM TO COST\" or \"word KEY TAG ...\" expected");
        }
    }
    if (words.empty())
        throw source_error(file, 0, "a dictionary without words");

    // The connection table.
    std::vector<connection_row> rows(1);
    for (std::size_t i = 1; i < tags.size(); ++i) {
        connection_row r;
        r.pos = static_cast<int>(i);
        r.tag = tags[i];
        rows.push_back(r);
    }
    std::map<std::pair<int, int>, int> blocks;  // (tag, type) -> first row
    for (word& x : words) {
        if (x.type == 0) {
            x.entry.connection = x.tag;
        } else {
            auto found = blocks.find({x.tag, x.type});
            if (found == blocks.end()) {
                found = blocks.emplace(std::make_pair(x.tag, x.type), static_cast<int>(rows.size())).first;
                const conjugation& c = types[x.type - 1];
                for (std::size_t k = 0; k < c.forms.size(); ++k) {
                    connection_row r;
                    r.pos = x.tag;
                    r.type = x.type;
                    r.form = static_cast<int>(k + 1);
                    r.tag = tags[x.tag];
                    r.form_name = c.forms[k];
                    rows.push_back(r);
                }
            }
            x.entry.connection = found->second;
        }
        x.entry.pos = x.tag;
        x.entry.type = x.type;
        if (rows.size() > 32767)
            throw source_error(file, x.line, "more than 32767 connection rows");
    }
    auto selects = [&](const std::string& selector, std::size_t row, bool from) {
        if (row == 0)
            return selector == (from ? "BOS" : "EOS") || selector == "*";
        if (selector == "*")
            return true;
        const std::size_t dot = selector.find('.');
        const connection_row& r = rows[row];
        if (!covers(selector.substr(0, dot), r.tag))
            return false;
        return dot == std::string::npos || selector.substr(dot + 1) == r.form_name;
    };
    const unsigned count = static_cast<unsigned>(rows.size());
    std::vector<cjk_test::matrix_cell> cells(static_cast<std::size_t>(count) * count,
                                             cjk_test::matrix_cell{0, static_cast<int>(fallback) + 1});
    for (const rule& r : rules)
        for (std::size_t a = 0; a < count; ++a)
            if (selects(r.from, a, true))
                for (std::size_t b = 0; b < count; ++b)
                    if (selects(r.to, b, false))
                        cells[a * count + b] = cjk_test::matrix_cell{0, r.cost + 1};
    std::vector<cjk_test::connection_entry> entries;
    for (std::size_t i = 0; i < rows.size(); ++i)
        entries.push_back(cjk_test::full_entry(static_cast<int>(i), static_cast<int>(i), rows[i].pos, rows[i].type,
                                               rows[i].form));
    std::vector<cjk_test::pat_entry> pat_entries;
    for (const word& x : words)
        pat_entries.push_back(x.entry);
    const cjk_test::pat_files pat = cjk_test::write_pat(pat_entries);
    return {{prefix + ".matrix", cjk_test::matrix_file(count, count, cells), file},
            {prefix + ".matrix-table", cjk_test::connection_file(entries), file},
            {prefix + ".pat", pat.text, file},
            {prefix + ".index", pat.index, file}};
}

// ---------------------------------------------------------------------------
// Directories

std::vector<compiled_file> compile_source(const std::string& name, const std::string& text,
                                          const source_reader& sibling) {
    const std::string base = std::filesystem::path(name).filename().string();
    auto stripped = [&](const std::string& suffix) { return base.substr(0, base.size() - suffix.size()); };
    if (ends_with(base, ".fsm")) {
        std::vector<std::string> also;
        const std::string image = compile_fsm(name, text, &also);
        std::vector<compiled_file> out{{stripped(".fsm"), image, name}};
        for (const std::string& other : also)
            out.push_back({other, image, name});
        return out;
    }
    if (ends_with(base, ".model"))
        return {{stripped(".model"), compile_model(name, text), name}};
    if (ends_with(base, ".words"))
        return compile_words(name, text, sibling);
    if (ends_with(base, ".dictionary"))
        return compile_dictionary(name, text, sibling);
    if (ends_with(base, ".catalog"))
        return {{stripped(".catalog") + ".nc", compile_catalog(name, text), name}};
    if (ends_with(base, ".engine"))
        return compile_engine(name, text);
    if (ends_with(base, ".utf8")) {
        const std::string target = stripped(".utf8");
        const std::string language = target.substr(0, target.find('-'));
        try {
            characters_of(text);
            return {{target, cjk_test::in_language_encoding(text, language.c_str()), name}};
        } catch (const std::exception& e) {
            throw source_error(name, 0, std::string("cannot convert to the encoding of ") + language + ": " +
                                            e.what());
        }
    }
    return {{base, text, name}};
}

std::vector<compiled_file> compile_directory(const std::string& source_dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(source_dir, error))
        throw source_error(source_dir, 0, "not a directory");
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(source_dir))
        if (e.is_regular_file())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    auto read = [&](const std::string& name) {
        const std::string path = (fs::path(source_dir) / name).string();
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw source_error(path, 0, std::string("cannot be read: ") + std::strerror(errno));
        std::ostringstream os;
        os << in.rdbuf();
        if (in.bad())
            throw source_error(path, 0, "cannot be read");
        return os.str();
    };
    std::vector<compiled_file> out;
    std::map<std::string, std::string> made_by;
    for (const std::string& name : names) {
        const std::string path = (fs::path(source_dir) / name).string();
        for (compiled_file& f : compile_source(path, read(name), read)) {
            auto [it, fresh] = made_by.emplace(f.name, path);
            if (!fresh)
                throw source_error(path, 0, "makes " + f.name + ", which " + it->second + " makes too");
            out.push_back(std::move(f));
        }
    }
    return out;
}

void install(const std::vector<compiled_file>& files, const std::string& install_dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(install_dir, error);
    if (error)
        throw std::runtime_error(install_dir + ": cannot be made: " + error.message());
    for (const compiled_file& f : files) {
        const fs::path target = fs::path(install_dir) / f.name;
        const fs::path temporary =
            fs::path(install_dir) / ("." + f.name + ".tmp-" + std::to_string(static_cast<long>(getpid())));
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
            out.close();
            if (!out) {
                fs::remove(temporary, error);
                throw std::runtime_error(target.string() + ": cannot be written");
            }
        }
        fs::rename(temporary, target, error);
        if (error) {
            fs::remove(temporary, error);
            throw std::runtime_error(target.string() + ": cannot be written: " + error.message());
        }
    }
}

}  // namespace resource_compiler
