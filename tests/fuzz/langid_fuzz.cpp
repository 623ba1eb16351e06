// Documents through the language-identifying generator over small
// identification files (English and French in cp_1252, utf_8, utf_16 and
// shift_jis), with or without automatic encoding detection, with the
// format, language and encoding left to identification or set by the
// caller; then the document properties of the same document. Input: a byte
// for the settings, one for what the caller sets, then the document.
// Contract: a document is read to its end or refused with a kit failure;
// the segments of a document read to its end tile its bytes, and every
// language found covers bytes of the document.
#include "kit/intake/langid_document_properties.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/segment.h"
#include "tests/fuzz/fuzz_documents.h"
#include "tests/support/intake/langid_resources.h"
#include "tests/support/intake/test_platform.h"

#include <map>
#include <memory>

namespace {

velnor_test::langid_settings settings_for(unsigned choice) {
    velnor_test::langid_settings s;
    s.markup_elements = {"p", "b", "html", "body"};
    s.remove_markup_content = {"script"};
    s.encodings_languages = {{"cp_1252", {"english", "french"}},
                             {"utf_8", {"english", "french"}},
                             {"utf_16", {"english", "french"}},
                             {"shift_jis", {"english"}}};
    s.automatic_encoding_detection = (choice & 1) != 0;
    s.use_charset_setting = (choice & 2) != 0;
    if (choice & 4)
        s.first_time_only = {"html", "encoding", "language"};
    // Small buffers, so that a short document spans several blocks.
    s.langid_buffer_size = (choice & 8) ? "16" : "";
    s.detection_buffer_size = (choice & 8) ? "8" : "";
    s.markup_threshold = (choice & 16) ? "90" : "";
    return s;
}

// The identification files are read once per choice of settings, as a host
// reads them once; each input gets a new identifier over them.
class shared_resources : public velnor::langid_resources {
public:
    explicit shared_resources(velnor::langid_resources& files) : s_files(files) {}
    const velnor::langid_config& langid_configuration() override { return s_files.langid_configuration(); }
    const velnor::frequency_file& frequency(const char* language) override { return s_files.frequency(language); }
    const velnor::language_encoding_map& language_names() override { return s_files.language_names(); }
    std::unique_ptr<velnor::generator_interface> make_plain_text_generator(
        velnor::unicode_character_stream_with_offset_interface& stream) override {
        return s_files.make_plain_text_generator(stream);
    }
    std::unique_ptr<velnor::html_generator_interface> make_html_generator(
        velnor::unicode_character_stream_with_offset_interface& stream) override {
        return s_files.make_html_generator(stream);
    }

private:
    velnor::langid_resources& s_files;
};

std::unique_ptr<velnor::language_id_generator_implementation> identifier(velnor_test::test_platform& platform,
                                                                          unsigned choice,
                                                                          velnor::byte_stream_interface& stream) {
    static std::map<unsigned, std::unique_ptr<velnor_test::test_langid_resources>> files;
    std::unique_ptr<velnor_test::test_langid_resources>& f = files[choice];
    if (!f)
        f.reset(new velnor_test::test_langid_resources(platform, settings_for(choice),
                                                       velnor_test::english_and_french(),
                                                       (choice & 32) ? 64 : 131072));
    return std::unique_ptr<velnor::language_id_generator_implementation>(
        new velnor::language_id_generator_implementation(
            platform.get(), std::unique_ptr<velnor::langid_resources>(new shared_resources(*f)), stream));
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const unsigned choice = in.byte() % 64;
    const unsigned caller = in.byte();
    const std::string document = in.rest();
    static velnor_test::test_platform platform;
    velnor::byte_array_byte_stream stream(document.data(), document.size());
    std::unique_ptr<velnor::language_id_generator_implementation> id;
    if (!contract(nullptr, [&] { id = identifier(platform, choice, stream); }))
        broken("the identifier refused its own sound files");
    tiling offsets(document, "langid");
    const bool read = contract(nullptr, [&] {
        if (caller & 1)
            id->set_format((caller & 2) ? "html" : "plaintext");
        if (caller & 4)
            id->set_language((caller & 8) ? "french" : "english");
        if (caller & 16)
            id->set_encoding(encodings[(caller >> 5) % 8]);
        while (id->more()) {
            velnor::segment s(*id);
            offsets.add(s);
        }
    });
    if (read)
        offsets.finish();
    // The same document again, for its properties.
    contract(nullptr, [&] {
        stream.reset(document.data(), document.size());
        id->reset();
        velnor::document_properties properties(*id);
        const velnor::vector<velnor::language_properties>& languages = properties.get_language_list();
        for (unsigned long i = 0; i < languages.size(); ++i)
            if (languages[i].start_byte_offset() > languages[i].end_byte_offset() ||
                languages[i].end_byte_offset() > document.size())
                broken("language " + std::to_string(i) + " covers bytes " +
                       std::to_string(languages[i].start_byte_offset()) + " to " +
                       std::to_string(languages[i].end_byte_offset()) + " of a document of " +
                       std::to_string(document.size()));
    });
}

void write_seeds() {
    const std::string english = "this is the hand and this is the end and the thin dish is his\n";
    const std::string french = "le th\xc3\xa9 et la cr\xc3\xa8me est une \xc3\xa9t\xc3\xa9 le sel est l\xc3\xa0\n";
    seed("english-plain", byte(0) + byte(0) + english + english);
    seed("french-utf8-detect", byte(1) + byte(0) + french + english);
    seed("french-cp1252", byte(9) + byte(0) + "le th\xe9 et la cr\xe8me est une \xe9t\xe9\n");
    seed("html-small-blocks", byte(8 | 32) + byte(0) + "<html><body><p>" + english + "</p><script>x</script><p>" +
                                  french + "</p></body></html>");
    seed("html-set-format", byte(16) + byte(1 | 2 | 4 | 16) + "<p>" + english + "</p>");
    seed("utf16", byte(3) + byte(0) + raw("\xFE\xFF\x00t\x00h\x00i\x00s\x00 \x00i\x00s\x00 \x00t\x00h\x00" "e"));
    seed("charset", byte(2 | 4) + byte(0) +
                        "<html><head><meta charset=\"shift_jis\"></head><body>\x82\xA0 the end</body></html>");
}

}  // namespace fuzz
