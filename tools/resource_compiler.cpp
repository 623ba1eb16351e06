#include "tools/resource_compiler.h"

#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/lexicon/fsm_image_writer.h"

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

std::string compile_fsm(const std::string& file, const std::string& text) {
    std::map<std::string, std::string> macros;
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
        if (!w.empty() && (w[0] == "define" || w[0] == "charset")) {
            if (w.size() < 3)
                throw source_error(file, line_number, w[0] + " needs a name and its tokens");
            std::string body;
            if (w[0] == "define") {
                for (std::size_t i = 2; i < w.size(); ++i)
                    body += (i > 2 ? " " : "") + w[i];
            } else {
                std::string chars;
                for (std::size_t i = 2; i < w.size(); ++i)
                    chars += w[i];
                try {
                    for (const std::string& c : characters_of(chars))
                        body += (body.empty() ? "( " : " | ") + c;
                } catch (const std::invalid_argument& e) {
                    throw source_error(file, line_number, e.what());
                }
                body += " )";
            }
            macros[w[1]] = body;
            d.add("", line_number);
            continue;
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
//                                in the order the decoder scans it
// Every tag that no class lists alone gets the class of itself, so that a
// word with one tag is tagged with it. Scores must be negative.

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

}  // namespace

std::string compile_model(const std::string& file, const std::string& text) {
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
    return velnor_test::write_hmm_model(model);
}

// ---------------------------------------------------------------------------
// Word lists
//
//   WORD... | TAG[=STEM] ...
//
// one entry per line: the word (several words for a multi-word term,
// separated by single blanks), a bar, and its analyses: each tag with the
// word's stem under that tag (the word itself when no stem is given). From
// the list come:
//   P.tagger-lexicon   word -> its tags (an acceptor)
//   P.stemmer          word -> its stems
//   P.tagged-stemmer   word and tag -> the stem under that tag
//   P.multiword        every multi-word entry (complete, tag C) and its
//                      beginnings (prefixes, tag P)
//   P.abbrev           every entry ending in '.' (tag A)

namespace {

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

std::vector<compiled_file> compile_words(const std::string& file, const std::string& text) {
    std::string prefix = std::filesystem::path(file).filename().string();
    prefix = prefix.substr(0, prefix.size() - std::string(".words").size());
    std::vector<word_entry> entries;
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
        if (!seen.emplace(e.word, line).second)
            throw source_error(file, line,
                               "\"" + e.word + "\" is listed already (line " + std::to_string(seen[e.word]) + ")");
        for (const std::string& a : words_of(content.substr(bar + 1))) {
            const std::size_t eq = a.find('=');
            const std::string tag = a.substr(0, eq);
            const std::string stem = eq == std::string::npos ? e.word : a.substr(eq + 1);
            if (tag.empty() || stem.empty())
                throw source_error(file, line, "\"" + a + "\" is not TAG or TAG=STEM");
            if (tag.find_first_of("[]{}<>+") != std::string::npos)
                throw source_error(file, line, "tag \"" + tag + "\" holds one of []{}<>+");
            for (const auto& other : e.analyses)
                if (other.first == tag)
                    throw source_error(file, line, "tag \"" + tag + "\" given twice");
            e.analyses.push_back({tag, stem});
            tags.insert(tag);
        }
        if (e.analyses.empty())
            throw source_error(file, line, "\"" + e.word + "\" has no tag");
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
    auto transducer = [&](bool with_tags) {
        generated_description d;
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
// CJK dictionary entries

std::vector<compiled_file> compile_entries(const std::string& file, const std::string&, const source_reader&) {
    throw source_error(file, 0, "dictionary entries are not supported yet");
}

// ---------------------------------------------------------------------------
// Directories

std::vector<compiled_file> compile_source(const std::string& name, const std::string& text,
                                          const source_reader& sibling) {
    const std::string base = std::filesystem::path(name).filename().string();
    auto stripped = [&](const std::string& suffix) { return base.substr(0, base.size() - suffix.size()); };
    if (ends_with(base, ".fsm"))
        return {{stripped(".fsm"), compile_fsm(name, text), name}};
    if (ends_with(base, ".model"))
        return {{stripped(".model"), compile_model(name, text), name}};
    if (ends_with(base, ".words"))
        return compile_words(name, text);
    if (ends_with(base, ".entries"))
        return compile_entries(name, text, sibling);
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
