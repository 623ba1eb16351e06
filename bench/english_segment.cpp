#include "bench/english_segment.h"

#include "bench/english_text.h"

namespace termkit_bench {

english_segment::english_segment() {
    resources.word_segmentation_defaults();
    resources.document_analysis_defaults();
    resources.put_dictionary("abbrev", velnor_test::abbreviation_list(english_abbreviations()));
    velnor_test::config_markup unsupported;
    unsupported.open("tokenize-whitespace").list("english").item("true").close().close();
    unsupported.open("tokenize-punctuation").list("english").item("true").close().close();
    unsupported.open("tokenize-ngram-order").list("english").item("3").close().close();
    resources.put_config("unsupported_config", unsupported);
    builder.reset(new velnor_test::segment_builder(resources.platform()));
    for (const std::string& p : english_paragraphs()) {
        builder->text(p, static_cast<long>(characters));
        characters += p.size() + 1;
    }
    builder->language("english");
    builder->get();
}

english_segment& english() {
    static english_segment s;
    return s;
}

}  // namespace termkit_bench
