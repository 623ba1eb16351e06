/*
 * Builds text descriptions for the finite-state image writer and turns them into transducer image
 * bytes. header() starts every description. It declares each tag once, the special symbol EOS with
 * its separator *TAGSEP*, and the alphabet of mark characters '|' and '*'.
 * marking_transducer_description adds one path per marked sequence under the machine "analyzer",
 * and marking_transducer writes that description out. phrase_unit_transducer replaces the list
 * with a single looping path. transducer_without_analyzer names its machine otherwise.
 */
#include "tests/support/cjk/cjk_transducers.h"

#include "tests/support/lexicon/fsm_image_writer.h"

#include <set>
#include <stdexcept>

namespace cjk_test {

namespace {

// Diacritic codes of the writer's transducers: NID and EPS must exist.
std::string header(const std::vector<marked_sequence>& sequences, const std::vector<std::string>& known_tags) {
    // A std::set removes duplicates and sorts, so a tag that is both known and used in a sequence
    // is declared once, in name order.
    std::set<std::string> tags(known_tags.begin(), known_tags.end());
    for (const marked_sequence& s : sequences)
        tags.insert(s.tags.begin(), s.tags.end());
    std::string d = "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 48\n"
                    "special EOS *TAGSEP*\nalphabet |*\ntag";
    // Each tag is declared with a '^' prefix, the same spelling the paths use when they read it.
    for (const std::string& t : tags)
        d += " ^" + t;
    return d + "\n";
}

}  // namespace

std::string marking_transducer_description(const std::vector<marked_sequence>& sequences,
                                           const std::vector<std::string>& known_tags) {
    // The machine is named, so that a transducer without sequences still
    // serves "analyzer" (and answers nothing).
    std::string d = header(sequences, known_tags) + "machine analyzer\n";
    for (const marked_sequence& s : sequences) {
        // A mismatch throws before any description is returned, so no transducer is ever built
        // from a partly written path.
        if (s.marks.size() != s.tags.size())
            throw std::invalid_argument("a marked sequence needs one mark string per tag");
        // The input is one group of tags; the output leaves the group for
        // every mark and enters it again before the next tag.
        std::string path = "path *TAGSEP*";
        // Example: tags {A, B} with marks {"|", ""} give "path *TAGSEP* ^A 0:*TAGSEP* 0:|
        // 0:*TAGSEP* ^B EOS:0".
        for (std::size_t i = 0; i < s.tags.size(); ++i) {
            path += " ^" + s.tags[i];
            // An empty mark writes no separators, so the tag stays in one group with the tag that
            // follows it.
            if (s.marks[i].empty())
                continue;
            path += " 0:*TAGSEP*";
            for (char m : s.marks[i])
                path += std::string(" 0:") + m;
            // After the last tag no separator is re-entered, because EOS comes next.
            if (i + 1 < s.tags.size())
                path += " 0:*TAGSEP*";
        }
        d += path + " EOS:0\n";
    }
    return d;
}

std::string marking_transducer(const std::vector<marked_sequence>& sequences,
                               const std::vector<std::string>& known_tags) {
    return lexicon_test::write_fsm_image(marking_transducer_description(sequences, known_tags)).data();
}

std::string phrase_unit_transducer(const std::vector<std::string>& content,
                                   const std::vector<std::string>& function) {
    // The symbols are the content tags, then the function tags, then EOS, which the path reads at
    // the end.
    std::vector<std::string> known = content;
    known.insert(known.end(), function.begin(), function.end());
    known.push_back("EOS");
    // Builds an alternation over the tags; {"Nn", "Vb"} gives "( ^Nn | ^Vb )".
    auto any_of = [](const std::vector<std::string>& tags) {
        std::string g = "(";
        for (std::size_t i = 0; i < tags.size(); ++i)
            g += (i ? " | ^" : " ^") + tags[i];
        return g + " )";
    };
    const std::string c = any_of(content), f = any_of(function);
    std::string d = header({}, known) + "machine analyzer\n";
    // The first tag may be of either kind. Each repetition then keeps a function tag in the
    // current unit, or writes '|' and starts a new unit with a content tag. A final '|' precedes
    // EOS.
    d += "path *TAGSEP* ( " + c + " | " + f + " ) 0:*TAGSEP* ( 0:*TAGSEP* " + f + " 0:*TAGSEP* | 0:| 0:*TAGSEP* " +
         c + " 0:*TAGSEP* )* 0:| 0:*TAGSEP* ^EOS EOS:0\n";
    return lexicon_test::write_fsm_image(d).data();
}

std::string transducer_without_analyzer(const std::vector<std::string>& known_tags) {
    std::string d = header({}, known_tags);
    // The only machine here is named "13", so a lookup of "analyzer" finds nothing.
    d += "machine 13\npath *TAGSEP* EOS:0\n";
    return lexicon_test::write_fsm_image(d).data();
}

}  // namespace cjk_test
