// The identification pieces put together from configuration files as the
// language identifier builds them: the detector over the configured
// encodings, markup removal with the configured element sets, and the
// scorer's tables from the frequency files.

#include "kit/intake/langid_encoding_detector.h"
#include "kit/intake/langid_markup_removal.h"
#include "kit/intake/langid_scoring.h"
#include "kit/platform/langid_config.h"
#include "kit/platform/resource_configuration.h"
#include "tests/kit/platform/config_reading.h"
#include "tests/support/platform/langid_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velnor {
namespace {

using velnor_test::frequency_file_markup;
using velnor_test::langid_settings;

class identification_tables : public ::testing::Test {
protected:
    identification_tables()
        : configuration("std"), config(velnor_test::reading_platform().get(), configuration, "/kit/langid-config") {
        langid_settings settings;
        settings.detection_buffer_size = "64";
        settings.markup_threshold = "1";
        settings.markup_elements = {"p", "b", "script"};
        settings.remove_markup_content = {"script"};
        settings.encodings_languages = {{"cp_1252", {"english", "french"}}, {"utf_8", {"english"}}};
        velnor_test::read_file(config, velnor_test::langid_config_file(settings));

        read_frequencies("english", {{"t", 1.0}, {"th", 0.5}, {"the", 0.25}, {"h", 1.0}, {"he", 0.5}, {"e", 1.0}});
        read_frequencies("french", {{"l", 1.0}, {"le", 0.5}, {"e", 1.0}, {"u", 1.0}, {"un", 0.5}, {"n", 1.0}});
    }

    void read_frequencies(const std::string& language, const std::vector<std::pair<std::string, double> >& scores) {
        std::unique_ptr<frequency_file> file(new frequency_file(("/kit/" + language + "-frequency-file").c_str()));
        velnor_test::read_file(*file, frequency_file_markup({0.6, 0.3, 0.1}, {0.0}, scores));
        file->finish_reading();
        files[language] = std::move(file);
    }

    // The tables as the identifier makes them: each encoding once, its
    // languages in file order, then their n-grams.
    void build(langid_scorer& scorer) {
        for (unsigned long e = 0; e < config.encodings().size(); ++e) {
            const char* encoding = config.encodings()[e].ptr();
            if (scorer.language_list(encoding))
                continue;
            list<language_info>& languages = scorer.enter_encoding(encoding);
            const resizable_array<char_ptr>& names = config.get_language_list(encoding);
            for (unsigned long l = 0; l < names.size(); ++l) {
                const frequency_file& file = *files.at(names[l].ptr());
                languages.push_back(
                    langid_scorer::language_setup(names[l].ptr(), file, config.detection_buffer_size()));
                langid_scorer::add_language_data_to_map(file.frequency_scores(), *scorer.frequency_map(encoding),
                                                        &languages.back());
            }
        }
    }

    file_configuration configuration;
    langid_config config;
    std::map<std::string, std::unique_ptr<frequency_file> > files;
};

TEST_F(identification_tables, ABlockIsStrippedDetectedAndScored) {
    langid_scorer scorer(config.detection_buffer_size());
    build(scorer);
    EXPECT_EQ(scorer.language_list("cp_1252")->size(), 2u);
    EXPECT_EQ(scorer.frequency_map("cp_1252")->ngram_count(), 11u);  // e is shared
    EXPECT_DOUBLE_EQ(scorer.language_list("utf_8")->front().alpha_values()[0], 2.0 * std::log10(8.0));

    langid_markup_remover remover(langid_element_names(config.markup_elements()),
                                  langid_element_names(config.remove_markup_content()),
                                  config.markup_threshold());
    const std::string block = "<p>the <b>then</b> the</p><script>le un</script>";
    std::vector<unsigned char> stripped(block.size());
    bool markup = false;
    unsigned long n = remover.remove_markup(reinterpret_cast<const unsigned char*>(block.data()), block.size(),
                                            stripped.data(), markup);
    EXPECT_EQ(std::string(stripped.begin(), stripped.begin() + n), "the then the");
    EXPECT_TRUE(markup);

    encoding_detector detector(config.encodings());
    resizable_array<char_ptr> candidates;
    detector.detect(stripped.data(), n, candidates);
    ASSERT_EQ(candidates.size(), 1u);  // seven-bit text: the ASCII family only
    EXPECT_STREQ(candidates[0].ptr(), "cp_1252");

    std::vector<character> chars(stripped.begin(), stripped.begin() + n);
    scorer.begin_candidates();
    scorer.score_candidate("cp_1252", chars.data(), chars.size(), "html", nullptr);
    const properties_score& best = scorer.finish_candidates("", "html", "");
    EXPECT_STREQ(best.language(), "english");
    EXPECT_STREQ(best.encoding(), "cp_1252");
    ASSERT_EQ(scorer.scores().size(), 2u);
    EXPECT_GT(scorer.scores()[0].score(), scorer.scores()[1].score());
}

}  // namespace
}  // namespace velnor
