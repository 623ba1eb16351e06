// The CJK and Thai analyser's tables through the platform's getters, which
// read them by path from an installation directory: the part-of-speech
// grammar, the connection matrix with its connection table, and the
// conjugation table. Input: a byte choosing the table, a byte choosing the
// language (its head-marking lists and its files' encoding), a block holding
// the first file, then the second file (the connection table; unused by the
// other kinds).
// Contract: the getter returns the table or raises the file failure naming
// one of its files; asking again gives the cached table; what loaded
// answers consistently:
//   grammar: every entry and the guesser's indices lie inside the table, a
//     tag finds its own entry or an earlier one it matches, a number past
//     the end raises the file failure;
//   matrix: entering any entry from any state gives a state of the matrix
//     or raises the file failure naming the connection table; the generic
//     row of a part of speech is a wordless entry of it below the
//     undefined-word bound, or the specified "No connection entry" failure;
//   conjugations: every type has its basic form, its forms are numbered from
//     1, numbers outside raise the file failure.
#include "kit/cjk/cjk_install.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/failure.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/cjk/cjk_files.h"

#include <cstring>

namespace {

const char* const languages[] = {"japanese", "simplified-chinese", "traditional-chinese", "thai"};
const unsigned language_count = sizeof languages / sizeof languages[0];

enum kind { grammar, matrix, conjugations, kind_count };

std::string file_of(const char* language, const char* type) { return std::string(language) + "-std." + type; }

// A step that must raise the file failure naming `file`.
template <class Step>
void must_refuse(const std::string& file, const char* what, Step&& step) {
    if (fuzz::contract(file.c_str(), step, false, fuzz::refusals::file_failures))
        fuzz::broken(std::string(what) + " did not raise the file failure");
}

void check_tags(const velnor::tag_table& tags, const std::string& path) {
    const unsigned long n = tags.size();
    if (n == 0 || tags.entry_count() != n + 1)
        fuzz::broken("a tag table without its root entry");
    for (unsigned long i = 0; i < n; ++i) {
        const velnor::tag_table::entry& e = tags.at(i);
        for (unsigned short p : e.path)
            if (p >= n)
                fuzz::broken("an entry's path leaves the tag table");
        for (unsigned short d : e.daughters)
            if (d >= n || d <= i)
                fuzz::broken("a sub-class numbered outside the table or before its class");
        if (tags.lookup_name(i).length() != e.lookup_name.size())
            fuzz::broken("a lookup name of another length");
        // Tags are ASCII; a name with other bytes is never asked for.
        bool ascii = !e.name.empty();
        for (char c : e.name)
            ascii = ascii && c > 0 && static_cast<unsigned char>(c) < 0x80;
        if (!ascii)
            continue;
        unsigned long j = 0;
        fuzz::contract(path.c_str(), [&] { j = tags.get_pos_index(e.name.c_str()); });
        if (j > i || !velnor::tag_table::match_tag(e.name.c_str(), tags.at(j).name.c_str()))
            fuzz::broken("tag \"" + e.name + "\" finds entry " + std::to_string(j) + ", not one it matches up to " +
                         std::to_string(i));
    }
    for (unsigned long special : {tags.get_nn_g_index(), tags.get_space_index(), tags.get_katakana_pos_index(),
                                  tags.get_ascii_index(), tags.get_unknown_tag_index()})
        if (special >= n)
            fuzz::broken("a guesser tag index outside the table");
    must_refuse(path, "a part of speech past the table", [&] { tags.at(n); });
}

void check_matrix(const velnor::matrix_table& m, const std::string& table_path) {
    const unsigned long size = m.size();
    const long rows = static_cast<long>(m.rows());
    const long states[] = {-1, 0, rows / 2, rows - 1, rows};
    for (unsigned long index = 0; index <= size + 1 && index < 64; ++index)
        for (long state : states) {
            velnor::matrix_table::transition t{0, 0};
            if (fuzz::contract(table_path.c_str(), [&] { t = m.connect(state, static_cast<long>(index)); }, false,
                               fuzz::refusals::file_failures) &&
                (t.state < 0 || t.state >= rows))
                fuzz::broken("a connection leads to state " + std::to_string(t.state) + " outside the matrix");
        }
    if (m.undefined_word_bound() > size)
        fuzz::broken("the undefined-word bound lies past the table");
    for (unsigned long pos = 0; pos < 8; ++pos) {
        try {
            const unsigned long i = m.check_table_for_undef(pos);
            if (i >= m.undefined_word_bound() || m.entry(i).pos != pos || m.entry(i).has_word)
                fuzz::broken("the generic row of pos " + std::to_string(pos) + " is entry " + std::to_string(i) +
                             ", which is not one");
        } catch (const velnor::assertion_failure& e) {
            if (std::strncmp(e.what(), "No connection entry found for pos ", 34) != 0)
                fuzz::broken(std::string("assertion failure from the table: ") + e.what());
        }
    }
}

void check_conjugations(const velnor::conjugation_table& c, const std::string& path) {
    const unsigned long n = c.size();
    if (n > velnor::conjugation_table::max_types)
        fuzz::broken("more conjugation types than the table holds");
    for (unsigned long t = 1; t <= n; ++t) {
        const velnor::conjugation_table::type& type = c.at(t);
        if (type.basic_form == 0 || type.basic_form > type.forms.size() ||
            type.forms[type.basic_form - 1].name != "STEMFORM")
            fuzz::broken("a conjugation type without its basic form");
        if (type.forms.size() > velnor::conjugation_table::max_forms)
            fuzz::broken("more forms than a type holds");
        if (&c.basic_ending(t) != &type.forms[type.basic_form - 1].ending)
            fuzz::broken("the basic ending is not the basic form's");
        if (c.form_of(t, 0) || c.form_of(t, type.forms.size() + 1) ||
            (!type.forms.empty() && c.form_of(t, 1) != &type.forms[0]))
            fuzz::broken("forms are not numbered from 1");
    }
    must_refuse(path, "conjugation type 0", [&] { c.at(0); });
    must_refuse(path, "a conjugation type past the table", [&] { c.at(n + 1); });
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const unsigned k = in.byte() % kind_count;
    const char* language = languages[in.byte() % language_count];
    const std::string first = in.block();
    const std::string second = in.rest();
    velnor::install_cjk_analyser();
    const char* types[kind_count][2] = {{"grammar", nullptr}, {"matrix", "matrix-table"}, {"cforms", nullptr}};
    const std::string first_path = write_file(file_of(language, types[k][0]), first);
    const std::string second_path = types[k][1] ? write_file(file_of(language, types[k][1]), second) : "";
    const file_names files = types[k][1] ? file_names{first_path.c_str(), second_path.c_str()}
                                         : file_names(first_path.c_str());

    velnor::file_configuration configuration("std");
    velnor::file_accessor accessor(directory().c_str());
    velnor::new_delete_memory_allocator memory;
    velnor::platform_implementation platform(memory, accessor, velnor::single_threading_option);
    const void* table = nullptr;
    auto get = [&]() -> const void* {
        switch (k) {
        case grammar:
            return &platform.get_tag_table(configuration.tag_table_spec(), language, nullptr);
        case matrix:
            return &platform.get_matrix_table(configuration.matrix_spec(), configuration.matrix_table_spec(),
                                              language, nullptr);
        default:
            return &platform.get_conjugation_table(configuration.conjugation_form_spec(), language, nullptr);
        }
    };
    if (!contract(files, [&] { table = get(); }, false, refusals::file_failures))
        return;
    if (get() != table)
        broken("asking again did not give the cached table");
    switch (k) {
    case grammar:
        check_tags(*static_cast<const velnor::tag_table*>(table), first_path);
        break;
    case matrix:
        check_matrix(*static_cast<const velnor::matrix_table*>(table), second_path);
        break;
    default:
        check_conjugations(*static_cast<const velnor::conjugation_table*>(table), first_path);
        break;
    }
}

void write_seeds() {
    using namespace cjk_test;
    const std::vector<pos_class> classes = {
        {"Noun", {{"Nn+G", {}}, {"Nn+Kata%", {}}, {"Nn-Ascii", {}}, {"Nn+Unk", {}}, {"Nn+U", {}}}},
        {"Punct/P", {{"Punct+Space", {}}}},
        {"Case/C", {{"Case+G", {{"Case+G+Sub", {}}}}}},
        {"Verb", {{"Verb+Act", {}}}},
        {"Num%", {}},
    };
    for (unsigned l = 0; l < language_count; ++l)
        seed(std::string("grammar-") + languages[l], byte(grammar) + byte(l) + block(grammar_file(classes)));
    seed("grammar-comments", byte(grammar) + byte(0) +
                                 block("; the classes\n(Noun (Nn+G) ; general\n (Nn+Kata%))\n\n(Verb/V (Verb+Act))\n"));

    const std::vector<matrix_cell> cells = {{0, 10}, {1, 20}, {0, 0}, {0, 0}, {-1, 5}, {0, 7}, {0, 7}, {0, 7}};
    const std::vector<connection_entry> table = {
        full_entry(0, 0, 0),       full_entry(1, 1, 1),    full_entry(0, 2, 2, 1, 1),
        word_entry(1, 3, "ga"),    full_entry(1, 0, 3, 0, 0, "no"),
        full_entry(0, -1, 4),      full_entry(1, -1, 5),
    };
    seed("matrix", byte(matrix) + byte(0) + block(matrix_file(2, 4, cells)) + connection_file(table));
    seed("matrix-flat", byte(matrix) + byte(3) + block(flat_matrix_file(3, 3, {0, 1})) +
                            connection_file({full_entry(0, 0, 0), full_entry(1, 1, 1), full_entry(2, 2, 2)}));

    const std::vector<conjugation_type> types = {
        {"V5",
         {{"STEMFORM", "u", "", "", false, false},
          {"NEG", "anai", "", "", false, false},
          {"POLITE", "imasu", "imasu", "", true, false},
          {"TE", "", "", "", false, false}}},
        {"Adj", {{"BASE", "i", "", "", false, false}, {"STEMFORM", "日", "日", "日", true, true}}},
        {"Quoted name", {{"STEMFORM", "a b", "", "", false, false}}},
    };
    for (unsigned l = 0; l < language_count; ++l)
        seed(std::string("cforms-") + languages[l],
             byte(conjugations) + byte(l) + block(conjugation_file(types, languages[l])));
}

}  // namespace fuzz
