// Finite-state index files: the load, then every walk over it (acceptor,
// forward and inverse transducer, grouper) at the index's first start
// states. Input: a block of query lines (UTF-8, <Name> for a tag; a line
// starting with '<' is a tag string for the grouper), then the image.
// Contract: the load completes or raises the file failure naming the file;
// each walk completes or raises a kit failure (a damaged image: the file
// failure naming the file).
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/fsmindex.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <memory>

namespace {

const char* const file = "fuzz.fsm";

bool well_formed_tags(const std::string& query) {
    // Every tag starts where the previous one closed; a last tag left open is
    // the coding's own syntax failure.
    for (std::size_t i = 0; i < query.size();) {
        if (query[i] != '<')
            return false;
        std::size_t close = query.find('>', i + 1);
        if (close == std::string::npos)
            return true;
        i = close + 1;
    }
    return true;
}

void walk(velnor::fsm_lexicon& lexicon, const std::string& query, velnor::start_state_code code) {
    const velnor::fsmindex& index = lexicon.index();
    std::vector<velnor::character> chars = lexicon_test::word_chars(query);
    const velnor::text t = lexicon_test::as_text(chars);
    velnor::suballocator arena(1024, 2.0f);
    const bool assertions = fuzz::pending::reader_assertions;
    if (!query.empty() && query[0] == '<') {
        // The grouper needs *TAGSEP* to open its coded tag string.
        if (index.tagsep_code() == 1)
            return;
        // Its callers hand it whole tags only ("<A><B>"); anything else is a
        // caller's mistake, which the coding reports as a broken invariant.
        if (!well_formed_tags(query))
            return;
        fuzz::contract(file, [&] {
            velnor::sequence<velnor::group_struct> groups(arena);
            lexicon.grouper_lookup(t, code, false, groups.end(), arena);
        }, assertions);
        return;
    }
    const bool acceptor = index.nid_code() == 1 && index.eps_code() == 1 && index.tagsep_code() != 1;
    for (int inverse = 0; inverse <= (acceptor ? 0 : 1); ++inverse)
        for (int first_only = 0; first_only <= 1; ++first_only)
            fuzz::contract(file, [&] {
                velnor::sequence<velnor::text> results(arena);
                lexicon.lookup(t, code, inverse != 0, first_only != 0, results.end(), arena);
            }, assertions);
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const std::vector<std::string> queries = lines(in.block(), 16);
    const std::string image = in.rest();
    std::unique_ptr<velnor::fsmindex> index;
    const bool loaded = contract(file, [&] {
        lexicon_test::image_stream stream(std::vector<std::uint8_t>(image.begin(), image.end()));
        index.reset(new velnor::fsmindex(lexicon_test::test_allocator(), stream, file,
                                         velnor::character(lexicon_test::open_tag),
                                         velnor::character(lexicon_test::close_tag)));
    }, pending::reader_assertions, refusals::file_failures);
    if (!loaded)
        return;
    if (pending::index_label_base && index->l0() % 4 != 0)
        return;  // refused at load once the mend lands; its walks are undefined meanwhile
    // Small buffers, so that long words and outputs take the growing paths.
    velnor::fsm_lexicon lexicon(lexicon_test::test_allocator(), *index, 16, 16, 64);
    int codes = 0;
    for (unsigned code = 0; code < velnor::nonexistent_start_state && codes < 3; ++code) {
        bool valid = false;
        contract(file, [&] { valid = lexicon.valid_function_code(static_cast<velnor::start_state_code>(code)); },
                 pending::reader_assertions);
        if (!valid)
            continue;
        ++codes;
        for (const std::string& q : queries)
            walk(lexicon, q, static_cast<velnor::start_state_code>(code));
    }
}

void write_seeds() {
    struct {
        const char* name;
        const char* queries;
        const char* description;
    } seeds[] = {
        {"acceptor", "ab\nabc\nb", "special *TAGSEP* EOS\nalphabet ab\ntag Noun Verb\nword ab -> Noun Verb\n"
                                   "word b -> Verb\n"},
        {"acceptor-wide-dense", "ab\nac\nba\nbc\ncab",
         "layout wide\njumps two\ndense 2\ndense-index range+offsets\nspecial *TAGSEP* EOS\nalphabet abc\n"
         "tag N V A\nword ab -> N\nword ac -> V\nword ba -> A\nword bc -> N V\nword cab -> A\n"},
        {"acceptor-flags", "abd\nabe\nzq\nk",
         "special *TAGSEP*\nalphabet abcdefghkqxz\ntag A B\nword {U.3.2}ab{U.3.1}c -> A\n"
         "word {U.3.2}ab{U.3.0}d -> A\nword {U.3.2}ab{U.3.0}{U.3.1}e -> A\nword z{U.2.1}q -> A\n"
         "word z{U.2.2}q -> B\nword {@36}k -> A\nword k -> B\n"},
        {"acceptor-fillers-jumps", "ab\naab\nba",
         "order fillers-first\njumps one\nstart-via-jump\noptional-tables\nspecial *TAGSEP* EOS\nalphabet ab\n"
         "tag Noun Long=0x84/2\nword ab -> Noun\nword aab -> Long\nword ba -> Noun Long\n"},
        {"transducer", "cat\ncats\ndog\nx<Noun>",
         "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 48\nspecial EOS *TAGSEP*\n"
         "alphabet abcdgostxyz\ntag Noun Verb Adj\npath c a t 0:*TAGSEP* EOS:Noun\n"
         "path c a t 0:*TAGSEP* EOS:Verb\npath c a t s:0 0:*TAGSEP* EOS:Noun\npath d o:a g:t EOS:0\n"},
        {"transducer-dense-absolute", "ab\nbd\nzz",
         "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 48\ndense 3 keep 1\njumps absolute\n"
         "special EOS *TAGSEP*\nalphabet abcdqtxyz\ntag Noun Verb\npath a b:d EOS:0\npath a b:q EOS:0\n"
         "path b d:0 EOS:Noun\npath b:x d EOS:Verb\npath z z:y EOS:0\n"},
        {"grouper", "<Noun><Noun><Noun>\n<Adj><Noun><Verb>\n<Long><Noun><Long>\n<Foo><Noun>",
         "set LIMIT 64\nset ESC 64\nset TABLE 68\n"
         "special *TAGSEP*=36 *TYPE*=40 *LEFT*=44 *RIGHT*=48 *LEFT-NOT*=52 *RIGHT-NOT*=56 *END*=60\n"
         "tag Noun Adj Det Verb NP XP=0x88/1 Long=0x84/2 OTHERSYMBOL\ngroup Noun Noun => NP\n"
         "group Adj Noun => NP\ngroup Noun Verb => XP\ngroup Long Noun => XP\ngroup OTHERSYMBOL Noun => NP\n"
         "group Noun => NP *LEFT* Det\ngroup Verb => XP *RIGHT-NOT* Noun\n"},
    };
    for (const auto& s : seeds)
        seed(s.name, block(s.queries) + lexicon_test::write_fsm_image(s.description).data());
}

}  // namespace fuzz
