// CJK client dictionaries through the platform's getter (markup through the
// strict reader, each entry's stem[Tag] checked against the tag table and
// given its connection row), over a sound small installation, then
// common-prefix lookups. Input: a block of query texts (UTF-8, one a line),
// then the dictionary file.
// Contract: the getter returns the dictionary or raises a kit failure (a
// resource failure naming the file); the entry failures that the format
// specifies as assertion failures pass ("No stem specified", "No tag
// specified", a tag outside the tag set, a tag without a connection row);
// no other assertion. Every morph of a lookup covers 1 to the bytes left of
// the query, has a stem, a tag of the table and that tag's connection row.
#include "kit/cjk/cjk_install.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/cjk/cjk_installation.h"
#include "tests/support/lexicon/client_dictionary_markup.h"

#include <cstring>

namespace {

const char* const language = "japanese";

cjk_test::cjk_resources resources() {
    cjk_test::cjk_resources r = cjk_test::small_resources(language);
    r.grammar.push_back({"Nn-Prop", {{"Nn-Prop+U", {}}}});
    r.generic_connections();
    r.connections.erase(r.connections.begin() + r.tag("Punct"));  // a tag without a generic row
    return r;
}

// The tables of the installation, written once.
void write_tables() {
    static const bool written = [] {
        const cjk_test::cjk_resources r = resources();
        fuzz::write_file(cjk_test::file_name(r, "grammar"), cjk_test::grammar_file(r.grammar));
        fuzz::write_file(cjk_test::file_name(r, "matrix"), cjk_test::matrix_file(r.matrix_rows, r.matrix_columns, r.matrix));
        fuzz::write_file(cjk_test::file_name(r, "matrix-table"), cjk_test::connection_file(r.connections));
        return true;
    }();
    (void)written;
}

bool specified_entry_failure(const char* what) {
    static const char* const texts[] = {"No stem specified for an entry in client dictionary",
                                        "No tag specified for an entry in client dictionary"};
    for (const char* t : texts)
        if (std::strcmp(what, t) == 0)
            return true;
    const std::string w = what;
    const std::string tag_suffix = "\" does not belong to the tag set";
    return (w.compare(0, 5, "Tag \"") == 0 && w.size() > tag_suffix.size() &&
            w.compare(w.size() - tag_suffix.size(), std::string::npos, tag_suffix) == 0) ||
           w.compare(0, 34, "No connection entry found for pos ") == 0;
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const std::vector<std::string> queries = lines(in.block(), 8);
    const std::string file = in.rest();
    velnor::install_cjk_analyser();
    write_tables();
    const std::string path = write_file("japanese-std.user-cd", file);

    velnor::file_configuration configuration("std");
    velnor::file_accessor accessor(directory().c_str());
    velnor::new_delete_memory_allocator memory;
    velnor::platform_implementation platform(memory, accessor, velnor::single_threading_option);
    const velnor::tag_table& tags = platform.get_tag_table(configuration.tag_table_spec(), language, nullptr);
    const velnor::matrix_table& matrix =
        platform.get_matrix_table(configuration.matrix_spec(), configuration.matrix_table_spec(), language, nullptr);
    const velnor::cj_dictionary* d = nullptr;
    bool refused = false;
    contract(path.c_str(), [&] {
        try {
            d = &platform.get_cj_dictionary(tags, matrix, velnor::file_spec("std", "user-cd"), language, nullptr);
        } catch (const velnor::assertion_failure& e) {
            if (!specified_entry_failure(e.what()))
                throw;
            trace_refusal(e);
            refused = true;
        }
    });
    if (!d || refused)
        return;
    for (const std::string& q : queries) {
        for (std::size_t at = 0; at < q.size(); ++at) {
            const unsigned long left = q.size() - at;
            velnor::suballocator arena(1024, 2.0f);
            velnor::vector<velnor::morph*> morphs(arena);
            const unsigned long found =
                d->lookup(reinterpret_cast<const unsigned char*>(q.data() + at), left, morphs, arena);
            if (found != morphs.size())
                broken("a lookup counts other morphs than it gives");
            for (const velnor::morph* m : morphs) {
                if (m->length == 0 || m->length > left || m->stem_length != m->length || !m->base_form)
                    broken("a morph of " + std::to_string(m->length) + " bytes from a query of " +
                           std::to_string(left));
                if (m->pos >= tags.size())
                    broken("a morph whose tag is not in the table");
                if (static_cast<unsigned long>(m->connection) != matrix.check_table_for_undef(m->pos))
                    broken("a morph without its tag's connection row");
            }
        }
    }
}

void write_seeds() {
    using lexicon_test::dictionary_markup;
    seed("pairs", block("日本語です\n日本\n本日は") + dictionary_markup()
                                                       .list("explicit-pair-list")
                                                       .item("日本語", "analysis", "にほんご[Nn]")
                                                       .item("日", "analysis", "ひ[Verb+Act]")
                                                       .item("日", "analysis", "にち[Nn-Prop]")
                                                       .item("本", "stem", "ほん[Case+G]tail")
                                                       .str());
    seed("tag-stem", block("食べた\n食") + dictionary_markup()
                                               .list("tag-stem-list")
                                               .item("食べた", "stem", "食べる[Verb+Act]")
                                               .item("食[Nn]", "stem", "しょく[Nn]")
                                               .list("other")
                                               .raw("<item key=\"x\" stem=\"y[Nn]\"/>")
                                               .str());
    seed("refused", block("a") + dictionary_markup()
                                     .list("explicit-pair-list")
                                     .item("a", "analysis", "b[Punct]")
                                     .list("multiword-list")
                                     .item("New York")
                                     .str());
}

}  // namespace fuzz
