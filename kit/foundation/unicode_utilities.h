#ifndef VELNOR_FOUNDATION_UNICODE_UTILITIES_H
#define VELNOR_FOUNDATION_UNICODE_UTILITIES_H

namespace velnor {

// Yes/no character classes of the Basic Multilingual Plane and simple case
// mapping. The classes come from one static table of bit sets, indexed by
// code point; anything at or above U+FFFF (the tag brackets 0xFFFFFFFE and
// 0xFFFFFFFF included) belongs to no class.
class unicode_utilities {
public:
    // One entry per code point U+0000..U+FFFE; U+FFFF has none.
    static constexpr unsigned int ATTR_TABLE_SIZE = 65535;

    enum attribute_bit : unsigned short {
        alphabetic_bit = 0x0001,
        white_space_bit = 0x0002,
        combining_diacritic_bit = 0x0004,
        diacritic_bit = 0x0008,
        upper_case_bit = 0x0010,
        lower_case_bit = 0x0020,
        punctuation_bit = 0x0040,
        digit_bit = 0x0080,
        hyphen_bit = 0x0100,
    };

    // Class bits of each code point (generated from the Unicode 3.1
    // character database, see tools/gen_char_classes.py).
    static const unsigned short AttrICUTable[ATTR_TABLE_SIZE];

    // The class bits of a code point; 0 at or above U+FFFF.
    static unsigned short attributes(unsigned int code_point) {
        return code_point < ATTR_TABLE_SIZE ? AttrICUTable[code_point] : 0;
    }

    static bool is_alphabetic(unsigned int c) { return attributes(c) & alphabetic_bit; }
    static bool is_white_space(unsigned int c) { return attributes(c) & white_space_bit; }
    static bool is_combining_diacritic(unsigned int c) { return attributes(c) & combining_diacritic_bit; }
    static bool is_diacritic(unsigned int c) { return attributes(c) & diacritic_bit; }
    static bool is_upper_case(unsigned int c) { return attributes(c) & upper_case_bit; }
    static bool is_lower_case(unsigned int c) { return attributes(c) & lower_case_bit; }
    static bool is_punctuation(unsigned int c) { return attributes(c) & punctuation_bit; }
    static bool is_digit(unsigned int c) { return attributes(c) & digit_bit; }
    static bool is_hyphen(unsigned int c) { return attributes(c) & hyphen_bit; }

    // ICU's simple (one-to-one) case mappings. Values beyond U+10FFFF, such
    // as the tag brackets, come back unchanged.
    static unsigned int to_lower_case(unsigned int code_point);
    static unsigned int to_upper_case(unsigned int code_point);
};

}  // namespace velnor

#endif
