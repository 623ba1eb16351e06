#!/usr/bin/env python3
"""Writes the kit's two per-code-point tables of the Basic Multilingual Plane.

    kit/foundation/generated/char_class_table.cpp
        velnor::unicode_utilities::AttrICUTable, 65,535 class bit sets for
        U+0000..U+FFFE, from the Unicode 3.1 character database.
    kit/foundation/generated/general_category_table.cpp
        velnor::unicode_character_utils::char_attribute_array, the general
        category of U+0000..U+FFFF as in the UnicodeData file of Unicode 3.2.0.

Sources. By default everything comes from what a stock machine has:
  - Python's unicodedata.ucd_3_2_0 for the 3.2.0 general categories;
  - ICU's u_charAge (through ctypes) to drop what was first assigned in 3.2,
    giving the 3.1 repertoire;
  - ICU's Alphabetic property, limited to marks, for Other_Alphabetic.
The original data files take precedence when given:
  --unicode-data-32 UnicodeData-3.2.0.txt
  --unicode-data-31 UnicodeData-3.1.x.txt   (3.1 categories and repertoire)
  --prop-list-31    PropList-3.1.x.txt      (Other_Alphabetic)

Run from anywhere; --check compares with the checked-in files instead of
writing them (exit status 1 on a difference).
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import sys
import unicodedata

PLANE = 0x10000
CLASS_TABLE_SIZE = 0xFFFF  # U+FFFF itself has no entry

CATEGORY_NUMBERS = {
    "Cn": 0, "Lu": 1, "Ll": 2, "Lt": 3, "Lm": 4, "Lo": 5, "Mn": 6, "Mc": 7,
    "Me": 8, "Nd": 9, "Nl": 10, "No": 11, "Pc": 12, "Pd": 13, "Ps": 14,
    "Pe": 15, "Pi": 16, "Pf": 17, "Po": 18, "Sm": 19, "Sc": 20, "Sk": 21,
    "So": 22, "Zs": 23, "Zl": 24, "Zp": 25, "Cc": 26, "Cf": 27, "Cs": 28,
    "Co": 29,
}

ALPHABETIC = 0x0001
WHITE_SPACE = 0x0002
COMBINING_DIACRITIC = 0x0004
DIACRITIC = 0x0008
UPPER_CASE = 0x0010
LOWER_CASE = 0x0020
PUNCTUATION = 0x0040
DIGIT = 0x0080
HYPHEN = 0x0100

LETTER_CATEGORIES = ("Lu", "Ll", "Lt", "Lm", "Lo", "Nl")
MARK_CATEGORIES = ("Mn", "Mc")
PUNCTUATION_CATEGORIES = ("Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po")
NUMBER_CATEGORIES = ("Nd", "Nl", "No")

# Letter numbers that are not alphabetic: the ideographic numbers.
NOT_ALPHABETIC = [(0x3007, 0x3007), (0x3021, 0x3029), (0x3038, 0x303A)]

WHITE_SPACE_POINTS = [
    (0x0009, 0x000D), (0x0020, 0x0020), (0x0085, 0x0085), (0x00A0, 0x00A0),
    (0x1680, 0x1680), (0x2000, 0x200A), (0x2028, 0x2029), (0x202F, 0x202F),
    (0x3000, 0x3000),
]

COMBINING_DIACRITIC_POINTS = [(0x0300, 0x036F)]

HYPHEN_POINTS = [(c, c) for c in (0x002D, 0x00AD, 0x058A, 0x1806, 0x2010,
                                  0x2011, 0x30FB, 0xFE63, 0xFF0D, 0xFF65)]

DIACRITIC_POINTS = [
    (0x005E, 0x005E), (0x0060, 0x0060), (0x00A8, 0x00A8), (0x00AF, 0x00AF),
    (0x00B4, 0x00B4), (0x00B7, 0x00B8), (0x02B0, 0x02EE), (0x0300, 0x034E),
    (0x0360, 0x0362), (0x0374, 0x0375), (0x037A, 0x037A), (0x0384, 0x0385),
    (0x0483, 0x0486), (0x0559, 0x0559), (0x0591, 0x05A1), (0x05A3, 0x05B9),
    (0x05BB, 0x05BD), (0x05BF, 0x05BF), (0x05C1, 0x05C2), (0x05C4, 0x05C4),
    (0x064B, 0x0652), (0x06DF, 0x06E0), (0x06E5, 0x06E6), (0x06EA, 0x06EC),
    (0x0730, 0x074A), (0x07A6, 0x07B0), (0x093C, 0x093C), (0x094D, 0x094D),
    (0x0951, 0x0954), (0x09BC, 0x09BC), (0x09CD, 0x09CD), (0x0A3C, 0x0A3C),
    (0x0A4D, 0x0A4D), (0x0ABC, 0x0ABC), (0x0ACD, 0x0ACD), (0x0B3C, 0x0B3C),
    (0x0B4D, 0x0B4D), (0x0BCD, 0x0BCD), (0x0C4D, 0x0C4D), (0x0CCD, 0x0CCD),
    (0x0D4D, 0x0D4D), (0x0DCA, 0x0DCA), (0x0E47, 0x0E4C), (0x0E4E, 0x0E4E),
    (0x0EC8, 0x0ECC), (0x0F18, 0x0F19), (0x0F35, 0x0F35), (0x0F37, 0x0F37),
    (0x0F39, 0x0F39), (0x0F3E, 0x0F3F), (0x0F82, 0x0F84), (0x0F86, 0x0F87),
    (0x0FC6, 0x0FC6), (0x1037, 0x1037), (0x1039, 0x1039), (0x17C9, 0x17D3),
    (0x1FBD, 0x1FBD), (0x1FBF, 0x1FC1), (0x1FCD, 0x1FCF), (0x1FDD, 0x1FDF),
    (0x1FED, 0x1FEF), (0x1FFD, 0x1FFE), (0x302A, 0x302F), (0x3099, 0x309C),
    (0x30FC, 0x30FC), (0xFB1E, 0xFB1E), (0xFE20, 0xFE23), (0xFF3E, 0xFF3E),
    (0xFF40, 0xFF40), (0xFF70, 0xFF70), (0xFF9E, 0xFF9F), (0xFFE3, 0xFFE3),
]

# The ranges that UnicodeData-3.2.0.txt gives by their first and last code
# point only. Used when the categories come from Python rather than the file.
RANGES_32 = [
    (0x3400, 0x4DB5), (0x4E00, 0x9FA5), (0xAC00, 0xD7A3), (0xD800, 0xDB7F),
    (0xDB80, 0xDBFF), (0xDC00, 0xDFFF), (0xE000, 0xF8FF),
]

# Without the 3.1 files, the 3.1 categories are the 3.2 ones of everything
# that ICU dates to 3.1 or earlier, except for these characters, which 3.2
# moved out of punctuation.
CATEGORIES_BEFORE_32 = {0x17D7: "Po", 0x17DC: "Po"}

def points(ranges):
    for first, last in ranges:
        yield from range(first, last + 1)


# ---------------------------------------------------------------- sources


def read_unicode_data(path):
    """Returns (categories, range_interiors): categories of every code point
    below U+10000 that the file covers, ranges filled in, and the set of code
    points strictly inside the First/Last ranges."""
    categories = {}
    interiors = set()
    first = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split(";")
            if len(fields) < 3:
                sys.exit(f"{path}:{number}: malformed line")
            code = int(fields[0], 16)
            name, category = fields[1], fields[2]
            if category not in CATEGORY_NUMBERS:
                sys.exit(f"{path}:{number}: unknown category {category}")
            if name.endswith(", First>"):
                first = code
                continue
            if name.endswith(", Last>"):
                if first is None:
                    sys.exit(f"{path}:{number}: range end without start")
                for c in range(first, min(code, PLANE - 1) + 1):
                    if c < PLANE:
                        categories[c] = category
                interiors.update(range(first + 1, min(code, PLANE)))
                first = None
                continue
            if code < PLANE:
                categories[code] = category
    return categories, interiors


def read_other_alphabetic(path):
    result = set()
    pattern = re.compile(r"^([0-9A-Fa-f]+)(?:\.\.([0-9A-Fa-f]+))?\s*;\s*(\w+)")
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = pattern.match(line)
            if not m or m.group(3) != "Other_Alphabetic":
                continue
            first = int(m.group(1), 16)
            last = int(m.group(2), 16) if m.group(2) else first
            result.update(c for c in range(first, last + 1) if c < PLANE)
    return result


class Icu:
    """The two ICU functions the defaults need, reached through ctypes."""

    def __init__(self, name):
        path = name or ctypes.util.find_library("icuuc")
        if not path:
            sys.exit("ICU's common library was not found; give --icu-library")
        lib = ctypes.CDLL(path)
        suffix = self._suffix(lib, path)
        self._age = getattr(lib, "u_charAge" + suffix)
        self._age.argtypes = [ctypes.c_int32, ctypes.c_ubyte * 4]
        self._age.restype = None
        self._has = getattr(lib, "u_hasBinaryProperty" + suffix)
        self._has.argtypes = [ctypes.c_int32, ctypes.c_int]
        self._has.restype = ctypes.c_byte

    @staticmethod
    def _suffix(lib, path):
        for suffix in [""] + ["_" + m for m in re.findall(r"\.so\.(\d+)", path)] + \
                ["_%d" % v for v in range(80, 40, -1)]:
            if hasattr(lib, "u_charAge" + suffix):
                return suffix
        sys.exit(f"{path}: no u_charAge")

    def age(self, c):
        version = (ctypes.c_ubyte * 4)()
        self._age(c, version)
        return version[0], version[1]

    def alphabetic(self, c):
        return bool(self._has(c, 0))  # UCHAR_ALPHABETIC


def categories_32(args):
    if args.unicode_data_32:
        return read_unicode_data(args.unicode_data_32)
    ucd = unicodedata.ucd_3_2_0
    categories = {c: ucd.category(chr(c)) for c in range(PLANE)}
    interiors = set()
    for first, last in RANGES_32:
        interiors.update(range(first + 1, last))
    return categories, interiors


def categories_31(args, cats32, icu):
    if args.unicode_data_31:
        categories, _ = read_unicode_data(args.unicode_data_31)
        return [categories.get(c, "Cn") for c in range(PLANE)]
    result = []
    for c in range(PLANE):
        major, minor = icu.age(c)
        if (major, minor) == (0, 0) or (major, minor) > (3, 1):
            result.append("Cn")
        else:
            result.append(CATEGORIES_BEFORE_32.get(c, cats32.get(c, "Cn")))
    return result


def other_alphabetic_31(args, cats31, icu):
    if args.prop_list_31:
        return read_other_alphabetic(args.prop_list_31)
    # Later versions made some symbols and modifier letters alphabetic too;
    # of the 3.1 repertoire only the marks were Other_Alphabetic.
    return {c for c in range(PLANE)
            if cats31[c] in MARK_CATEGORIES and icu.alphabetic(c)}


# ---------------------------------------------------------------- tables


def class_table(cats31, other_alphabetic):
    table = [0] * CLASS_TABLE_SIZE
    not_alphabetic = set(points(NOT_ALPHABETIC))
    for c in range(CLASS_TABLE_SIZE):
        cat = cats31[c]
        bits = 0
        if (cat in LETTER_CATEGORIES and c not in not_alphabetic) or c in other_alphabetic:
            bits |= ALPHABETIC
        if cat == "Lu":
            bits |= UPPER_CASE
        if cat == "Ll":
            bits |= LOWER_CASE
        if cat in PUNCTUATION_CATEGORIES:
            bits |= PUNCTUATION
        if cat in NUMBER_CATEGORIES:
            bits |= DIGIT
        table[c] = bits
    for bit, ranges in ((WHITE_SPACE, WHITE_SPACE_POINTS),
                        (COMBINING_DIACRITIC, COMBINING_DIACRITIC_POINTS),
                        (DIACRITIC, DIACRITIC_POINTS),
                        (HYPHEN, HYPHEN_POINTS)):
        for c in points(ranges):
            table[c] |= bit
    return table


def category_table(cats32, interiors):
    return [0 if c in interiors else CATEGORY_NUMBERS[cats32.get(c, "Cn")]
            for c in range(PLANE)]


# ---------------------------------------------------------------- output


def render(values, fmt, per_line):
    lines = []
    for start in range(0, len(values), per_line):
        row = ",".join(fmt % v for v in values[start:start + per_line])
        lines.append(f"    /* {start:04X} */ {row},")
    return "\n".join(lines)


def class_source(table, origin):
    return f"""// Generated by tools/gen_char_classes.py; do not edit.
// Class bits of U+0000..U+FFFE ({origin}).
#include "kit/foundation/unicode_utilities.h"

namespace velnor {{

const unsigned short unicode_utilities::AttrICUTable[unicode_utilities::ATTR_TABLE_SIZE] = {{
{render(table, "0x%X", 16)}
}};

}}  // namespace velnor
"""


def category_source(table, origin):
    return f"""// Generated by tools/gen_char_classes.py; do not edit.
// General category of U+0000..U+FFFF ({origin}).
#include "kit/foundation/unicode_character_utils.h"

namespace velnor {{

const unsigned char unicode_character_utils::char_attribute_array[unicode_character_utils::CHAR_ATTR_ARRAY_SIZE] = {{
{render(table, "%d", 32)}
}};

}}  // namespace velnor
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--unicode-data-32", metavar="FILE")
    parser.add_argument("--unicode-data-31", metavar="FILE")
    parser.add_argument("--prop-list-31", metavar="FILE")
    parser.add_argument("--icu-library", metavar="PATH")
    parser.add_argument("--output-dir", metavar="DIR",
                        default=os.path.join(here, "..", "kit", "foundation", "generated"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    icu = None
    if not (args.unicode_data_31 and args.prop_list_31):
        icu = Icu(args.icu_library)

    cats32, interiors = categories_32(args)
    cats31 = categories_31(args, cats32, icu)
    other_alphabetic = other_alphabetic_31(args, cats31, icu)

    origin31 = "Unicode 3.1: " + (
        os.path.basename(args.unicode_data_31) if args.unicode_data_31
        else "3.2.0 categories of the characters ICU dates to 3.1 or earlier") + "; " + (
        os.path.basename(args.prop_list_31) if args.prop_list_31
        else "Other_Alphabetic from ICU's alphabetic marks")
    origin32 = "Unicode 3.2.0: " + (
        os.path.basename(args.unicode_data_32) if args.unicode_data_32
        else "Python's unicodedata.ucd_3_2_0")

    outputs = {
        "char_class_table.cpp": class_source(class_table(cats31, other_alphabetic), origin31),
        "general_category_table.cpp": category_source(category_table(cats32, interiors), origin32),
    }

    different = False
    for name, text in outputs.items():
        path = os.path.join(args.output_dir, name)
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    same = f.read() == text
            except FileNotFoundError:
                same = False
            if not same:
                print(f"{path}: differs from the generator's output")
                different = True
        else:
            os.makedirs(args.output_dir, exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
