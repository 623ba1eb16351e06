/*
 * Reads the conjugation-type file once, at construction, through the s-expression parser,
 * converting every atom from the language's input encoding to UTF-8. The types are kept in file
 * order, so type n sits at index n - 1. The lookups check the 1-based type number and throw
 * resource_mangled for one out of range, while a bad form number only yields null.
 */
#include "kit/cjk/conjugation_table.h"

#include "kit/cjk/cha_files.h"
#include "kit/cjk/lisp_parser.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/failure.h"

#include <cstring>
#include <memory>

namespace velnor {

// s_encoding must be set before s_converter, which is built from it; the header's member order
// guarantees this, because members initialise in declaration order rather than in the order
// written here.
conjugation_table::conjugation_table(const char* path, const char* language)
    : s_path(path ? path : ""), s_encoding(get_input_encoding(language)),
      s_converter(s_encoding.c_str(), "utf_8") {
    read_type_form();
}

conjugation_table::~conjugation_table() {}

const char* conjugation_table::get_input_encoding(const char* language) {
    return cha_input_encoding(language);
}

void conjugation_table::read_type_form() {
    cha_file file(cha_fopen(s_path.c_str(), "r"));
    lisp_parser parser(s_path.c_str(), s_encoding.c_str());
    // Every atom goes through the one converter, whose buffer the next call overwrites, so each
    // result is copied into a std::string at once.
    auto utf8 = [&](const lisp_parser::cell* atom) {
        const char* bytes = parser.cha_s_atom(atom);
        unsigned long n = 0;
        const char* converted = s_converter.convert(bytes, std::strlen(bytes), &n);
        return std::string(converted, n);
    };
    while (!parser.cha_s_feof(file.get())) {
        const lisp_parser::cell* expression = parser.s_read_main(file.get());
        // A top-level NIL or "()" reads as null and is skipped without using up a type number.
        if (!expression)
            continue;
        // Checked before the push, so at most 255 types load and the 256th expression throws.
        if (s_types.size() == max_types)
            throw resource_wrong_syntax("More than 255 conjugation types", s_path.c_str());
        const unsigned long number = s_types.size() + 1;
        type t;
        t.name = utf8(parser.cha_car(expression));
        // The second element of the expression is the list of forms, walked by its cdrs in order;
        // an empty list leaves the type with no STEMFORM, so it fails below.
        for (const lisp_parser::cell* f = parser.cha_car(parser.cha_cdr(expression)); f;
             f = parser.cha_cdr(f)) {
            if (t.forms.size() == max_forms) {
                message m(4096);
                m << "Conjugation type " << number << " has more than 127 forms";
                throw resource_wrong_syntax(m, s_path.c_str());
            }
            const lisp_parser::cell* fields = parser.cha_car(f);
            form k;
            k.name = utf8(parser.cha_car(fields));
            fields = parser.cha_cdr(fields);
            k.ending = utf8(parser.cha_car(fields));
            // The ending is emptied before it can be copied into a missing reading, so (NEG *)
            // gives an empty ending, reading and pronunciation.
            if (k.ending == "*")
                k.ending.clear();
            fields = parser.cha_cdr(fields);
            if (fields) {
                k.reading = utf8(parser.cha_car(fields));
                if (k.reading == "*")
                    k.reading.clear();
                fields = parser.cha_cdr(fields);
            } else {
                k.reading = k.ending;
            }
            if (fields) {
                k.pronunciation = utf8(parser.cha_car(fields));
                if (k.pronunciation == "*")
                    k.pronunciation.clear();
            } else {
                k.pronunciation = k.reading;
            }
            t.forms.push_back(std::move(k));
            // The first form named STEMFORM wins; its 1-based number is the size just after the
            // push, for example 1 when it comes first.
            if (t.basic_form == 0 && t.forms.back().name == "STEMFORM")
                t.basic_form = t.forms.size();
        }
        if (t.basic_form == 0) {
            message m(4096);
            m << "No basic form for entry #" << number;
            throw resource_wrong_syntax(m, s_path.c_str());
        }
        s_types.push_back(std::move(t));
    }
}

const conjugation_table::type& conjugation_table::at(unsigned long t) const {
    if (t == 0 || t > s_types.size()) {
        message m(4096);
        m << "Conjugation type " << t << " is outside the conjugation table";
        throw resource_mangled(m, s_path.c_str());
    }
    return s_types[t - 1];
}

const conjugation_table::form* conjugation_table::form_of(unsigned long t, unsigned long k) const {
    const type& ty = at(t);
    // Unlike a bad type number, a form number out of range is not an error; k = 0 or k above the
    // form count gives null.
    return k >= 1 && k <= ty.forms.size() ? &ty.forms[k - 1] : nullptr;
}

const std::string& conjugation_table::basic_ending(unsigned long t) const {
    const type& ty = at(t);
    // basic_form is never 0 for a loaded type, because the reader refuses such a type, so the
    // index is at least 0.
    return ty.forms[ty.basic_form - 1].ending;
}

}  // namespace velnor
