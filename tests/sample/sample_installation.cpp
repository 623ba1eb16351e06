#include "tests/sample/sample_installation.h"

#include "kit/analysis/tokenization.h"
#include "kit/foundation/byte_stream.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/segment.h"
#include "tools/resource_compiler.h"

#include <unicode/ucnv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sample_test {

namespace {

struct compiled_installation {
    std::string root;
    compiled_installation() {
        std::string pattern = (std::filesystem::temp_directory_path() / "termkit-sample-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary directory");
        root = buffer.data();
        resource_compiler::install(resource_compiler::compile_directory(TERMKIT_SAMPLE_DIR "/resources"), root);
    }
    ~compiled_installation() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

const char* icu_name(const std::string& encoding) {
    if (encoding == "utf_8")
        return "UTF-8";
    if (encoding == "cp_1252")
        return "windows-1252";
    if (encoding == "shift_jis")
        return "Shift_JIS";
    if (encoding == "euc_jp")
        return "EUC-JP";
    throw std::invalid_argument("no sample documents in " + encoding);
}

}  // namespace

const std::string& installation() {
    static compiled_installation compiled;
    return compiled.root;
}

std::string encoded(const std::string& utf8, const std::string& encoding) {
    if (encoding == "utf_8")
        return utf8;
    UErrorCode status = U_ZERO_ERROR;
    std::string out(utf8.size() * 4 + 16, '\0');
    const int32_t n = ucnv_convert(icu_name(encoding), "UTF-8", &out[0], static_cast<int32_t>(out.size()),
                                   utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("text cannot be written in " + encoding);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string document(const std::string& name, const std::string& encoding) {
    std::ifstream in(std::string(TERMKIT_SAMPLE_DIR "/documents/") + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("no sample document " + name);
    std::ostringstream os;
    os << in.rdbuf();
    return encoded(os.str(), encoding);
}

kit_state::kit_state() : accessor(installation().c_str()), platform(accessor, velnor::multithreading_option) {}

kit_state::~kit_state() {}

std::string utf8_of(const velnor::text& t) {
    std::string out;
    for (unsigned long i = 0; i < t.length(); ++i) {
        const std::uint32_t c = t[i].code();
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<term_record> tokenize(kit_state& kit, const std::string& bytes, const char* language,
                                  const char* encoding, bool multiword) {
    std::vector<term_record> records;
    velnor::byte_array_byte_stream stream(bytes.data(), bytes.size());
    velnor::language_id_generator input(kit.std_configuration, kit.platform, stream, false);
    input.reset();
    input.set_language(language);
    input.set_encoding(encoding);
    while (input.more()) {
        velnor::segment s(input);
        velnor::tokenization stage(kit.std_configuration, s, nullptr, multiword, true, true);
        for (auto ls = stage.first_language_setting(); ls != stage.end_language_setting(); ++ls) {
            const velnor::sentence* end = stage.end_sentence(ls);
            for (const velnor::sentence* st = stage.first_sentence(ls); st && st != end; st = st->next()) {
                const velnor::tag_assignment* last = stage.end_tag_assignment(st);
                for (const velnor::tag_assignment* a = stage.first_tag_assignment(st); a && a != last;
                     a = a->next()) {
                    term_record r;
                    r.text = utf8_of(a->corresponding_term()->name());
                    r.tag = utf8_of(a->name());
                    r.attribute = a->corresponding_term()->attribute();
                    r.offset = s.get_byte_offset(a->corresponding_term()->start_char_offset());
                    r.found = stage.found(*a);
                    records.push_back(r);
                }
            }
        }
    }
    return records;
}

}  // namespace sample_test
