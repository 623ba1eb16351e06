/*
 * Builds a stemmer lexicon image by describing a transducer in text and passing it to
 * write_fsm_image. Every character of both sides goes into the alphabet line. Each pair becomes
 * one path of aligned character pairs ending in EOS:0. The returned string holds the image's
 * bytes.
 */
#include "tools/writers/normaliser_lexicon.h"

#include "tools/writers/fsm_image_writer.h"

#include <cstdint>
#include <set>

namespace velnor_test {

namespace {

std::vector<std::string> utf8_characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The length comes from the lead byte only (below 0x80 one, below 0xE0 two, below 0xF0
        // three, else four); continuation bytes are not checked.
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::string normaliser_lexicon(const std::vector<std::pair<std::string, std::string>>& word_and_form) {
    // The digit 0 would read as an empty side of a pair: it gets a code of
    // its own and is written as that raw label.
    const std::string zero = "{@248}";
    std::set<std::string> alphabet;
    for (const auto& e : word_and_form)
        for (const std::string* s : {&e.first, &e.second})
            for (const std::string& c : utf8_characters(*s))
                if (c != "0")
                    alphabet.insert(c);
    std::string d = "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 48\n"
                    "special EOS *TAGSEP*\nchar 0=248\nalphabet ";
    for (const std::string& c : alphabet)
        d += c;
    d += "\n";
    for (const auto& e : word_and_form) {
        const std::vector<std::string> in = utf8_characters(e.first), out = utf8_characters(e.second);
        d += "path";
        // The shorter side is padded with "0", the empty side. For example, "Bill" to "Billy"
        // gives the path B i l l 0:y EOS:0.
        for (std::size_t i = 0; i < in.size() || i < out.size(); ++i) {
            const std::string a = i < in.size() ? (in[i] == "0" ? zero : in[i]) : "0";
            const std::string b = i < out.size() ? (out[i] == "0" ? zero : out[i]) : "0";
            d += " " + (a == b ? a : a + ":" + b);
        }
        d += " EOS:0\n";
    }
    const std::vector<std::uint8_t> image = lexicon_test::write_fsm_image(d).bytes;
    return std::string(image.begin(), image.end());
}

}  // namespace velnor_test
