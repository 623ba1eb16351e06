// The entity engine's sources: a name catalog (L.catalog) and the engine's
// other files of a language in sections (L.engine).
#include "tools/resource_compiler.h"

#include "tools/writers/name_catalog_writer.h"
#include "tools/writers/normaliser_lexicon.h"
#include "tools/writers/utf8.h"

#include <map>
#include <sstream>

namespace resource_compiler {

std::string compile_catalog(const std::string& file, const std::string& text) {
    try {
        return velnor_test::write_name_catalog(velnor_test::parse_catalog_source(text));
    } catch (const velnor_test::catalog_source_error& e) {
        throw source_error(file, e.line(), e.reason());
    } catch (const std::exception& e) {
        throw source_error(file, 0, e.what());
    }
}

namespace {

// One "=== FORM NAME..." section: every name in names is installed with the same compiled bytes.
struct engine_section {
    std::string form;
    std::vector<std::string> names;
    // Its body lines start right after this line, so body line k is source line line + k.
    int line = 0;                    // of its "===" line
    std::vector<std::string> lines;  // its text, one entry per line
};

std::vector<std::string> blank_separated(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Compiles one section's text with the compiler of another form, naming
// the engine source and its own line in a refusal.
template <class Compile>
std::string in_section(const std::string& file, const engine_section& s, Compile compile) {
    try {
        return compile();
    } catch (const source_error& e) {
        throw source_error(file, e.line() > 0 ? s.line + e.line() : s.line, e.reason());
    }
}

// "WORD FORM" lines -> the normaliser's stemmer lexicon.
std::string compile_stems(const std::string& file, const engine_section& s) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t k = 0; k < s.lines.size(); ++k) {
        // Entry k is the (k+1)th line after the "===" line, the same numbering in_section uses.
        const int line = s.line + static_cast<int>(k) + 1;
        const std::string& text = s.lines[k];
        if (text.empty() || text[0] == '#')
            continue;
        const std::vector<std::string> w = blank_separated(text);
        if (w.size() != 2)
            throw source_error(file, line, "\"WORD FORM\" expected");
        for (const std::string& x : w)
            if (!writers::valid_utf8(x) || x.find_first_of(":#") != std::string::npos)
                throw source_error(file, line, "\"" + x + "\" is not UTF-8 without ':' and '#'");
        entries.push_back({w[0], w[1]});
    }
    // A section with only comments or empty lines is refused at its "===" line.
    if (entries.empty())
        throw source_error(file, s.line, "a stemmer lexicon without words");
    try {
        return velnor_test::normaliser_lexicon(entries);
    } catch (const std::exception& e) {
        throw source_error(file, s.line, e.what());
    }
}

}  // namespace

std::vector<compiled_file> compile_engine(const std::string& file, const std::string& text) {
    std::vector<engine_section> sections;
    std::map<std::string, int> made_at;
    std::istringstream in(text);
    std::string line;
    // Lines are counted from 1; a CR before the LF is dropped, so CRLF sources read the same.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line opens a section only if it begins with "==="; every other line belongs to the
        // latest section. Before the first section, only empty, whitespace-only or '#' lines are
        // allowed.
        if (line.compare(0, 3, "===") != 0) {
            if (!sections.empty())
                sections.back().lines.push_back(line);
            else if (!line.empty() && line[0] != '#' && line.find_first_not_of(" \t") != std::string::npos)
                throw source_error(file, number, "text before the first section (\"=== FORM NAME...\")");
            continue;
        }
        const std::vector<std::string> w = blank_separated(line.substr(3));
        if (w.size() < 2)
            throw source_error(file, number, "a section begins with \"=== FORM NAME...\"");
        if (w[0] != "text" && w[0] != "fsm" && w[0] != "model" && w[0] != "stems")
            throw source_error(file, number, "unknown form \"" + w[0] + "\" (text, fsm, model or stems)");
        engine_section s;
        s.form = w[0];
        s.line = number;
        for (std::size_t i = 1; i < w.size(); ++i) {
            // A name must be a plain file name, with no '/' and no leading '.'. made_at makes each
            // name appear only once in the whole source, and a duplicate is refused with the line
            // of its first use.
            if (w[i].find('/') != std::string::npos || w[i][0] == '.')
                throw source_error(file, number, "\"" + w[i] + "\" is not a file name");
            auto [at, fresh] = made_at.emplace(w[i], number);
            if (!fresh)
                throw source_error(file, number, w[i] + " is made at line " + std::to_string(at->second) + " already");
            s.names.push_back(w[i]);
        }
        sections.push_back(s);
    }
    if (sections.empty())
        throw source_error(file, 0, "an engine source without sections");

    std::vector<compiled_file> out;
    // Sections are compiled in source order, and out follows that order.
    for (engine_section& s : sections) {
        // Blank and comment lines that end a section only set it apart from
        // the next.
        while (!s.lines.empty() && (s.lines.back().find_first_not_of(" \t") == std::string::npos ||
                                    s.lines.back()[0] == '#'))
            s.lines.pop_back();
        std::string body;
        for (const std::string& l : s.lines)
            if (s.form != "text" || l.empty() || l[0] != '#')
                body += l + "\n";
        std::string bytes;
        if (s.form == "text")
            bytes = body;
        else if (s.form == "fsm")
            bytes = in_section(file, s, [&] {
                std::vector<std::string> also;
                std::string image = compile_fsm(file, body, &also);
                if (!also.empty())
                    throw source_error(file, 0, "a section names its files on its \"===\" line, not with \"also\"");
                return image;
            });
        else if (s.form == "model")
            bytes = in_section(file, s, [&] { return compile_model(file, body); });
        else
            bytes = compile_stems(file, s);
        // Each name records this engine file as its source.
        for (const std::string& name : s.names)
            out.push_back({name, bytes, file});
    }
    return out;
}

}  // namespace resource_compiler
