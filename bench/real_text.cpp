/*
 * Supplies benchmark prose by asking real_english or real_japanese for a size in bytes, which goes
 * through text_of. On a size's first request, kept reads the cached real-text/<name>.txt or builds
 * it once from the machine's licences, groff-rendered manual pages and message catalogues.
 * repeated then repeats that text, or the fallback, and first_lines cuts it to the size. Each
 * language memoizes one result per size in a static map, so later calls for the same size reuse
 * it.
 */
#include "bench/real_text.h"

#include "bench/english_text.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace termkit_bench {

namespace {

// Pages go to one zcat | groff pipeline per batch of this many, and the size check happens only
// between batches, so the output can pass the wanted size by up to one batch.
const std::size_t pages_per_call = 100;
// Found once for every size asked (the larger sizes repeat it).
const std::size_t corpus_bytes = 10u << 20;

// readlink does not NUL-terminate, so only n bytes are used; on failure the current directory
// stands in, and otherwise the last path component (the program name) is dropped.
std::string program_dir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    const std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

// Wraps s for the shell in single quotes, closing and reopening them around each embedded quote:
// it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What a shell command writes on its standard output.
std::string output_of(const std::string& command) {
    std::string out;
    // If popen fails the result is just empty, which callers treat as nothing found.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// True when the shell's command -v finds the tool, that is, exits with status 0.
bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<std::string> files(const std::string& pattern) {
    std::vector<std::string> found;
    glob_t g;
    // No match or a glob error leaves the list empty; sorting keeps the corpus order the same from
    // run to run.
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0)
        found.assign(g.gl_pathv, g.gl_pathv + g.gl_pathc);
    globfree(&g);
    std::sort(found.begin(), found.end());
    return found;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Manual pages rendered as plain text (no bold, underline or overstrike),
// a hundred pages a call, until `wanted` bytes are reached.
void append_pages(const std::vector<std::string>& pages, const char* groff_options, std::size_t wanted,
                  std::string& out) {
    // Without groff or zcat no pages are added; English then still has its licence texts.
    if (!have("groff") || !have("zcat"))
        return;
    for (std::size_t at = 0; at < pages.size() && out.size() < wanted; at += pages_per_call) {
        std::string command = "zcat -f --";
        for (std::size_t i = at; i < std::min(pages.size(), at + pages_per_call); ++i)
            command += " " + quoted(pages[i]);
        command += std::string(" 2>/dev/null | groff -t -Tutf8 -man -P-cbou ") + groff_options + " 2>/dev/null";
        out += output_of(command);
    }
}

// The translations of a message catalogue as msgunfmt writes it, one
// paragraph each; the header (the translation of "") is left out.
void append_translations(const std::string& po, std::string& out) {
    std::istringstream lines(po);
    std::string line, message;
    // in_translation is set while msgstr lines are being collected, empty_id when the current
    // msgid was "", and header when the translation being collected belongs to that empty msgid.
    bool in_translation = false, header = false, empty_id = false;
    auto finish = [&] {
        if (in_translation && !header && !message.empty()) {
            out += message;
            if (message.back() != '\n')
                out += '\n';
            out += '\n';
        }
        in_translation = false;
        message.clear();
    };
    while (std::getline(lines, line)) {
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        const bool has_string = open != std::string::npos && close > open;
        if (line.compare(0, 6, "msgid ") == 0) {
            finish();
            empty_id = line == "msgid \"\"";
            header = false;
            continue;
        }
        if (line.compare(0, 6, "msgstr") == 0) {
            finish();
            in_translation = true;
            header = empty_id;
        } else if (line.empty() || line[0] != '"') {
            if (line.compare(0, 6, "msgid_") != 0 && line.compare(0, 8, "msgctxt ") != 0)
                finish();
            if (line.empty())
                empty_id = false;
            continue;
        } else if (!in_translation) {
            empty_id = false;  // a continued msgid is not empty
            continue;
        }
        if (!has_string)
            continue;
        // Unescapes between the outer quotes: \n, \t and \r become control characters, and any
        // other escaped character stands for itself, so \" gives ".
        for (std::size_t i = open + 1; i < close; ++i) {
            char c = line[i];
            if (c == '\\' && i + 1 < close) {
                const char e = line[++i];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            }
            message += c;
        }
    }
    finish();
}

std::string english_found(std::size_t wanted) {
    std::string out;
    for (const std::string& f : files("/usr/share/common-licenses/*")) {
        out += file_bytes(f);
        if (!out.empty() && out.back() != '\n')
            out += '\n';
    }
    std::vector<std::string> pages;
    for (const char* section : {"1", "5", "8"})
        for (const std::string& p : files(std::string("/usr/share/man/man") + section + "/*"))
            pages.push_back(p);
    append_pages(pages, "", wanted, out);
    return out;
}

std::string japanese_found(std::size_t wanted) {
    std::string out;
    std::vector<std::string> pages;
    for (const char* section : {"1", "5", "8"})
        for (const std::string& p : files(std::string("/usr/share/man/ja/man") + section + "/*"))
            pages.push_back(p);
    append_pages(pages, "-k -Kutf8", wanted, out);
    if (have("msgunfmt")) {
        std::vector<std::string> catalogues = files("/usr/share/locale/ja/LC_MESSAGES/*.mo");
        for (const std::string& f : files("/usr/share/vim/vim*/lang/ja/LC_MESSAGES/*.mo"))
            catalogues.push_back(f);
        for (const std::string& f : catalogues) {
            if (out.size() >= wanted)
                break;
            append_translations(output_of("msgunfmt --no-wrap -- " + quoted(f) + " 2>/dev/null"), out);
        }
    }
    return out;
}

// The text found on the machine, kept in real-text/ beside the program.
std::string kept(const char* name, std::string (*find)(std::size_t)) {
    // Always the full corpus size, whatever size was asked, so one cache file serves every size.
    const std::size_t wanted = corpus_bytes;
    const std::string dir = program_dir() + "/real-text";
    const std::string path = dir + "/" + name + ".txt";
    struct stat st;
    // An existing file is returned as it is, without a size check; deleting real-text/ makes the
    // next run render it again.
    if (stat(path.c_str(), &st) == 0)
        return file_bytes(path);
    std::fprintf(stderr, "real text: making %s (%zu bytes wanted) from the machine's own files\n", path.c_str(),
                 wanted);
    std::string found = find(wanted);
    // An empty result is not written, so a later run tries the machine again.
    if (!found.empty()) {
        mkdir(dir.c_str(), 0755);
        std::ofstream(path, std::ios::binary) << found;
    }
    return found;
}

real_text repeated(std::string found, std::size_t bytes, std::string (*fallback)()) {
    real_text t;
    // Recorded before the fallback replaces an empty text, so 0 marks fallback text.
    t.found = found.size();
    if (found.empty())
        found = fallback();
    if (!found.empty() && found.back() != '\n')
        found += '\n';
    // With 3 MB found and 10 MB asked, the text is appended four times (12 MB) and then cut at its
    // last line end within 10 MB; an empty fallback leaves the bytes empty.
    while (t.bytes.size() < bytes && !found.empty())
        t.bytes += found;
    t.bytes = first_lines(t.bytes, bytes);
    return t;
}

std::string generated_english() {
    std::string text;
    for (const std::string& p : english_paragraphs())
        text += p + "\n\n";
    return text;
}

std::string sample_japanese() {
    const std::string dir = TERMKIT_SOURCE_DIR "/samples/termkit/documents/";
    return file_bytes(dir + "minato.txt");
}

}  // namespace

std::string first_lines(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    // Searching from bytes-1 keeps a line end that falls exactly on the last allowed byte: for
    // "ab\ncd\n" and 4 bytes the search finds index 2, giving "ab\n"; with no line end the text is
    // cut at bytes.
    const std::size_t end = text.rfind('\n', bytes - 1);
    return text.substr(0, end == std::string::npos ? bytes : end + 1);
}

namespace {

const real_text& text_of(std::map<std::size_t, real_text>& texts, std::size_t bytes, const char* name,
                         std::string (*find)(std::size_t), std::string (*fallback)()) {
    // The returned reference stays valid after later sizes are added, because std::map never moves
    // its elements.
    auto it = texts.find(bytes);
    if (it == texts.end())
        it = texts.emplace(bytes, repeated(kept(name, find), bytes, fallback)).first;
    return it->second;
}

}  // namespace

const real_text& real_english(std::size_t bytes) {
    // One map per language, filled lazily; each size is built once per process.
    static std::map<std::size_t, real_text> texts;
    return text_of(texts, bytes, "english", english_found, generated_english);
}

const real_text& real_japanese(std::size_t bytes) {
    static std::map<std::size_t, real_text> texts;
    return text_of(texts, bytes, "japanese", japanese_found, sample_japanese);
}

}  // namespace termkit_bench
