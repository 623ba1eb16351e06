#ifndef VELNOR_INTAKE_LANGID_ENCODING_DETECTOR_H
#define VELNOR_INTAKE_LANGID_ENCODING_DETECTOR_H

// Which encodings a block of raw bytes could be in, decided by byte-level
// verifiers, one per family of encodings; and the character set that a
// markup declaration names after "content" ... "charset=".

#include "kit/foundation/heap_array.h"
#include "kit/foundation/text.h"

namespace velnor {

// A family of encodings and the byte rule they share. The base class itself
// accepts every input and stands for the family "default".
class encoding_verifier {
public:
    encoding_verifier();
    virtual const char* encoding_name() const;
    // True when a valid verdict of this family ends the detection.
    virtual bool is_best_candidate() const;
    virtual bool is_valid(const unsigned char* bytes, unsigned long length) const;
    virtual ~encoding_verifier();

    // Keeps the names sorted in ascending byte order without duplicates.
    void add_encoding(const char* name);
    void clear_encodings();
    const list<char_ptr>& encodings() const { return s_encodings; }

private:
    encoding_verifier(const encoding_verifier&) = delete;
    encoding_verifier& operator=(const encoding_verifier&) = delete;

    list<char_ptr> s_encodings;
};

// Pure 7-bit input: every byte 1..126.
class ascii_encoding_verifier : public encoding_verifier {
public:
    const char* encoding_name() const override;
    bool is_best_candidate() const override;
    bool is_valid(const unsigned char* bytes, unsigned long length) const override;
};

// Any single-byte encoding: no byte is 0.
class one_byte_encoding_verifier : public encoding_verifier {
public:
    const char* encoding_name() const override;
    bool is_valid(const unsigned char* bytes, unsigned long length) const override;
};

// The multi-byte families accept an input only when it holds at least one
// multi-byte character (for Shift-JIS also a half-width katakana byte).
class shift_jis_encoding_verifier : public encoding_verifier {
public:
    const char* encoding_name() const override;
    bool is_valid(const unsigned char* bytes, unsigned long length) const override;
};

class euc_jp_encoding_verifier : public encoding_verifier {
public:
    const char* encoding_name() const override;
    bool is_valid(const unsigned char* bytes, unsigned long length) const override;
};

// Also stands for EUC-KR, whose byte rule is the same.
class euc_cn_encoding_verifier : public encoding_verifier {
public:
    const char* encoding_name() const override;
    bool is_valid(const unsigned char* bytes, unsigned long length) const override;
};

class big5_encoding_verifier : public encoding_verifier {
public:
    const char* encoding_name() const override;
    bool is_valid(const unsigned char* bytes, unsigned long length) const override;
};

// Accepts everything under the name it is given ("ucs2", "ucs4", "default").
class default_encoding_verifier : public encoding_verifier {
public:
    explicit default_encoding_verifier(const char* name);
    const char* encoding_name() const override;

private:
    char_ptr s_name;
};

class encoding_detector {
public:
    explicit encoding_detector(const resizable_array<char_ptr>& encodings);
    ~encoding_detector();

    // Appends, family by family, the names of every family whose rule the
    // bytes satisfy; a valid best-candidate family ends the walk. The array
    // is not cleared.
    void detect(const unsigned char* bytes, unsigned long length,
                resizable_array<char_ptr>& candidates) const;
    // Attaches one more encoding name to the existing verifiers; a name that
    // none of them takes gets the verifier it would have had at
    // construction.
    void add_encoding(const char* name);
    // Every verifier forgets its names; the verifiers stay.
    void clear_all_encodings();

    // The verifiers in detection order.
    const list<encoding_verifier*>& verifiers() const { return s_verifiers; }

private:
    // The families in their fixed detection order.
    enum family {
        ascii_family,
        one_byte_family,
        shift_jis_family,
        euc_jp_family,
        euc_cn_family,
        big5_family,
        ucs2_family,
        ucs4_family,
        euc_kr_family,
        default_family,
        family_count
    };

    encoding_detector(const encoding_detector&) = delete;
    encoding_detector& operator=(const encoding_detector&) = delete;

    void place(const char* name);
    encoding_verifier& verifier_for(family f);
    void rebuild_order();

    encoding_verifier* s_by_family[family_count];
    list<encoding_verifier*> s_verifiers;
};

// Finds the character set that a markup declaration names: the first
// "charset" followed by an equals sign somewhere after a "content".
class charset_finder {
public:
    charset_finder();
    ~charset_finder();

    // The declared name, lower-cased, or the empty string.
    char_ptr find_charset(const unsigned char* bytes, unsigned long length);

private:
    charset_finder(const charset_finder&) = delete;
    charset_finder& operator=(const charset_finder&) = delete;

    bool matches(unsigned long at, const char* word, unsigned long word_length) const;

    char_ptr s_content;
    unsigned long s_content_length;
    char_ptr s_charset;
    unsigned long s_charset_length;
    resizable_array<unsigned char> s_lowered;
    resizable_array<char> s_value;
};

}  // namespace velnor

#endif
