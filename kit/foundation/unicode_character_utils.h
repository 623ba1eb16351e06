#ifndef VELNOR_FOUNDATION_UNICODE_CHARACTER_UTILS_H
#define VELNOR_FOUNDATION_UNICODE_CHARACTER_UTILS_H

namespace velnor {

// General categories of the Basic Multilingual Plane, as in the UnicodeData
// file of Unicode 3.2.0, and the opening/closing bracket pairs.
class unicode_character_utils {
public:
    static constexpr unsigned int CHAR_ATTR_ARRAY_SIZE = 65536;
    // The same count under the name some callers use.
    static constexpr unsigned int UCHAR_ATTR_ARRAY_SIZE = CHAR_ATTR_ARRAY_SIZE;

    // The numbers stored in char_attribute_array.
    enum general_category : unsigned char {
        Cn = 0, Lu = 1, Ll = 2, Lt = 3, Lm = 4, Lo = 5, Mn = 6, Mc = 7, Me = 8,
        Nd = 9, Nl = 10, No = 11, Pc = 12, Pd = 13, Ps = 14, Pe = 15, Pi = 16,
        Pf = 17, Po = 18, Sm = 19, Sc = 20, Sk = 21, So = 22, Zs = 23, Zl = 24,
        Zp = 25, Cc = 26, Cf = 27, Cs = 28, Co = 29,
    };

    // One category number per code point U+0000..U+FFFF. The ranges that the
    // character database names only by their ends (CJK ideographs, Hangul
    // syllables, surrogates, private use) carry the category at the two ends
    // and Cn in between. Index it only below CHAR_ATTR_ARRAY_SIZE, or use
    // get_char_attribute.
    static const unsigned char char_attribute_array[CHAR_ATTR_ARRAY_SIZE];

    // The category number of any 32-bit value: code points at or above
    // U+10000 (the tag brackets 0xFFFFFFFE and 0xFFFFFFFF included) are Cn.
    static unsigned char get_char_attribute(unsigned int code_point) {
        return code_point < CHAR_ATTR_ARRAY_SIZE ? char_attribute_array[code_point]
                                                 : static_cast<unsigned char>(Cn);
    }

    // True when close is a closing bracket or quotation mark for open; the
    // order of the two matters.
    static bool is_punctuation_pair(unsigned int open, unsigned int close);
};

}  // namespace velnor

#endif
