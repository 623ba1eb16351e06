#include "tests/support/engine/english_fixture.h"

#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/resources/engine_config_files.h"
#include "tests/support/resources/name_catalog_writer.h"

namespace velnor_test {

const char* const english_document =
    "Mr John Smith met IBM in Boston on 12/25/2011. Smith left Acme Widgets. The deal closed.";

std::string english_catalog_source() {
    return "language english\n"
           "case-sensitive no\n"
           "International Business Machines|IBM|COMPANY|ORG|no\n"
           "Boston|Boston|CITY|PLACE|no\n"
           "Acme Widgets|Acme Widgets|COMPANY|ORG|no\n";
}

namespace {

std::string image(const std::string& description) {
    const lexicon_test::fsm_image made = lexicon_test::write_fsm_image(description);
    return std::string(made.bytes.begin(), made.bytes.end());
}

}  // namespace

void write_english_installation(const std::string& directory) {
    engine_config_files files(directory);
    // The kit's files of the "pq" variant.
    const std::string nothing = image(segmenter_fsm(""));
    files.write_bytes("english-pq.segmenter", nothing);
    files.write_bytes("english-pq.abbrev", nothing);
    files.write_bytes("english-pq.multiword", nothing);
    files.write_bytes("pq.list-item", nothing);
    files.write("pq.wordseg-config", config_markup());
    files.write("pq.plaintext-config", config_markup());
    files.write("pq.analysis-markup-config", config_markup());
    files.write("english-pq.analysis-language-config", word_lists({{"sentence-ending-punct", {".", "!", "?"}}}));
    // The engine's files.
    files.relevance({{}, {}, {".", "!", "?"}, {}, {}, {}});
    files.name_catalog();
    files.language_encoding({{{"english", {"en"}}}, {{"utf_8", {"utf-8"}}, {"cp_1252", {"windows-1252"}}}});
    files.categories("english", category_description{});
    files.aliasing("english", {{{"title", {alias_item("MR")}}}});
    files.normaliser("english", {{{"PERSON", "", {}}}});
    files.write_bytes("english.nc", write_name_catalog(parse_catalog_source(english_catalog_source())));
}

}  // namespace velnor_test
