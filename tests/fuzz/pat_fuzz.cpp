// The PAT dictionary (dictionary text and index) through the platform's
// getter, which reads both by path, then searches on what loaded with a
// sound conjugation table. Input: a block of query texts (one a line), a
// block holding the dictionary text, then the index.
// Contract: the getter returns the dictionary or raises the file failure
// naming the text or the index; on a loaded dictionary, at every byte of
// every query:
//   - every entry the prefix search finds lies in the text and its key is a
//     prefix of the query there;
//   - every entry the exact search finds has the query line as its key;
//   - the morphs of a lookup cover their key and the ending of their form,
//     never more than the query holds, or the lookup raises the file
//     failure of the conjugation table (a type it does not hold).
#include "kit/cjk/cjk_install.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/pat_index.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/cjk/cjk_installation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const language = "japanese";

// The conjugation types of the small installation, written once.
const std::string& conjugation_path() {
    static const std::string path = fuzz::write_file(
        "japanese-std.cforms",
        cjk_test::conjugation_file(cjk_test::small_resources(language).conjugations, language));
    return path;
}

void check_entry(const velnor::pat_index& index, const char* entry, const unsigned char* text, unsigned long length,
                 bool exact) {
    const velnor::_pat_h& h = index.handle();
    if (entry < h.text || entry >= h.text + h.text_size)
        fuzz::broken("an entry outside the dictionary text");
    const std::size_t key = std::strlen(entry);
    if (key != index.key_length(entry - h.text))
        fuzz::broken("an entry whose key length was not recorded");
    if (exact ? key != length : key > length)
        fuzz::broken("an entry whose key is longer than the query");
    if (std::memcmp(entry, text, key) != 0)
        fuzz::broken(std::string("entry \"") + entry + "\" found for a query it does not begin");
}

void search(const velnor::pat_index& index, const std::string& query, const velnor::conjugation_table& forms,
            const std::string& conjugations) {
    velnor::pat_lexicon lexicon(index, forms);
    std::vector<const char*> found;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(query.data());
    if (query.find('\0') == std::string::npos) {
        lexicon.pat_search_exact(query.c_str(), found);
        for (const char* e : found)
            check_entry(index, e, bytes, query.size(), true);
    }
    for (std::size_t at = 0; at < query.size(); ++at) {
        const unsigned long left = query.size() - at;
        lexicon.pat_search(bytes + at, left, found);
        for (const char* e : found)
            check_entry(index, e, bytes + at, left, false);
        velnor::suballocator arena(1024, 2.0f);
        velnor::vector<velnor::morph*> morphs(arena);
        unsigned long n = 0;
        if (!fuzz::contract(conjugations.c_str(), [&] { n = lexicon.lookup(bytes + at, left, morphs, arena); },
                            false, fuzz::refusals::file_failures))
            continue;
        if (std::getenv("FUZZ_TRACE"))
            std::fprintf(stderr, "query byte %zu: %lu morphs\n", at, n);
        if (n != morphs.size())
            fuzz::broken("a lookup counts other morphs than it gives");
        for (const velnor::morph* m : morphs) {
            if (m->length == 0 || m->length > left || m->stem_length > m->length)
                fuzz::broken("a morph of " + std::to_string(m->length) + " bytes from a query of " +
                             std::to_string(left));
            // A stem expanded into its forms: the key, then the form's ending.
            if (m->conjugation_type != 0 && m->stem_length != 0 && m->stem_length != m->length) {
                const velnor::conjugation_table::form* f = forms.form_of(m->conjugation_type, m->conjugation_form);
                if (!f || m->length != m->stem_length + f->ending.size() ||
                    std::memcmp(bytes + at + m->stem_length, f->ending.data(), f->ending.size()) != 0)
                    fuzz::broken("a conjugated morph that does not end with its form's ending");
            }
        }
    }
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const std::vector<std::string> queries = lines(in.block(), 8);
    const std::string text = in.block();
    const std::string index_bytes = in.rest();
    velnor::install_cjk_analyser();
    const std::string conjugations = conjugation_path();
    const std::string text_path = write_file("japanese-std.pat", text);
    const std::string index_path = write_file("japanese-std.index", index_bytes);

    velnor::file_configuration configuration("std");
    velnor::file_accessor accessor(directory().c_str());
    velnor::new_delete_memory_allocator memory;
    velnor::platform_implementation platform(memory, accessor, velnor::single_threading_option);
    const velnor::pat_index* index = nullptr;
    if (!contract({text_path.c_str(), index_path.c_str()}, [&] {
            index = &platform.get_pat_index(configuration.pat_lexicon_spec(), configuration.pat_index_spec(),
                                            language, nullptr);
        }, false, refusals::file_failures))
        return;
    const velnor::conjugation_table& forms =
        platform.get_conjugation_table(configuration.conjugation_form_spec(), language, nullptr);
    for (const std::string& q : queries)
        search(*index, q, forms, conjugations);
}

void write_seeds() {
    using cjk_test::pat_entry;
    const cjk_test::cjk_resources r = cjk_test::small_resources(language);
    struct {
        const char* name;
        const char* queries;
        std::vector<pat_entry> entries;
    } seeds[] = {
        {"words", "日本語です\n日本\n本日\nabc",
         {r.word("日本", "Nn+G"), r.word("日本語", "Nn+G", 200), r.word("日", "Case+G", 300, "ひ"),
          r.word("本", "Nn+G"), r.word("日本", "Verb+Act", 50)}},
        {"conjugated", "kakimasu\nkakanai\nkaku\nkak",
         {{"kak", r.tag("Verb+Act"), 1, 0, 100, r.tag("Verb+Act"), ""},
          {"kak", r.tag("Verb+Act"), 1, 2, 100, r.tag("Verb+Act"), ""},
          {"ka", r.tag("Nn+G"), 0, 0, 100, r.tag("Nn+G"), "kaa"}}},
        {"prefixes", "abcdef\nab\nb",
         {{"a", 1, 0, 0, 10, 1, ""}, {"ab", 2, 0, 0, 10, 2, ""}, {"abc", 3, 0, 0, 10, 3, ""},
          {"abd", 3, 0, 0, 10, 3, ""}, {"b", 4, 0, 0, 10, 4, ""}, {"abcdef", 5, 0, 0, 10, 5, ""}}},
        {"empty", "x", {}},
    };
    for (const auto& s : seeds) {
        const cjk_test::pat_files files = cjk_test::write_pat(s.entries);
        seed(s.name, block(s.queries) + block(files.text) + files.index);
    }
}

}  // namespace fuzz
