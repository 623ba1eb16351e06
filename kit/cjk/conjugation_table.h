#ifndef VELNOR_CJK_CONJUGATION_TABLE_H
#define VELNOR_CJK_CONJUGATION_TABLE_H

// The conjugation types of the CJK and Thai analyser and their forms, read
// from an s-expression file in the language's encoding (cha_input_encoding)
// and held as UTF-8. One top-level expression per type, numbered from 1:
//
//     (V5 ((STEMFORM u) (NEG anai) (POLITE imasu) (TE ite)))
//
// Each form is (name ending [reading [pronunciation]]), numbered from 1; an
// ending "*" is empty, a missing reading is the ending, a missing
// pronunciation the reading, and "*" empties either. Every type needs a
// form named "STEMFORM", its basic form.

#include "kit/cjk/encoding_converter.h"
#include "kit/platform/platform_interface.h"

#include <string>
#include <vector>

namespace velnor {

class conjugation_table : public cache_element_interface {
public:
    static const unsigned long max_types = 255;
    static const unsigned long max_forms = 127;

    struct form {
        std::string name;
        std::string ending;
        std::string reading;
        std::string pronunciation;
    };
    struct type {
        std::string name;
        unsigned long basic_form = 0;  // the number of its "STEMFORM" form
        std::vector<form> forms;       // form k at forms[k - 1]
    };

    // resource_load_failure when the file cannot be opened,
    // resource_wrong_syntax naming it when it is malformed.
    conjugation_table(const char* path, const char* language);
    ~conjugation_table() override;

    conjugation_table(const conjugation_table&) = delete;
    conjugation_table& operator=(const conjugation_table&) = delete;

    // "euc_jp", "big5", "euc_cn" or "utf_8" (cha_input_encoding).
    static const char* get_input_encoding(const char* language);

    // Type t (from 1); resource_mangled "Conjugation type <t> is outside
    // the conjugation table" (naming the file) for a number that names none.
    const type& at(unsigned long t) const;
    // The types defined.
    unsigned long size() const { return s_types.size(); }
    // Form k of type t, or null when the type has no form k.
    const form* form_of(unsigned long t, unsigned long k) const;
    // The ending of type t's basic form.
    const std::string& basic_ending(unsigned long t) const;

    const char* input_encoding() const { return s_encoding.c_str(); }
    const char* path() const { return s_path.c_str(); }

private:
    void read_type_form();

    std::string s_path;
    std::string s_encoding;
    encoding_converter s_converter;
    std::vector<type> s_types;
};

}  // namespace velnor

#endif
