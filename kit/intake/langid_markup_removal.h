#ifndef VELNOR_INTAKE_LANGID_MARKUP_REMOVAL_H
#define VELNOR_INTAKE_LANGID_MARKUP_REMOVAL_H

// Markup and character references taken out of a block before language
// identification scores it, with a count of the markup elements met, which
// decides between HTML and plain text; on byte input also the charset that
// an HTML "meta" element declares.

#include "kit/foundation/text.h"
#include "kit/intake/langid_encoding_detector.h"

namespace velnor {

class language_encoding_map;

// A set of element names (texts compared exactly), seen through a view of
// any set that answers find(text) and end(): the configuration's sets, or
// a test's. The set must outlive the view.
class langid_element_names {
public:
    langid_element_names() : s_set(nullptr), s_contains(nullptr) {}
    template <class Set>
    explicit langid_element_names(const Set& set) : s_set(&set), s_contains(&contains_in<Set>) {}

    bool contains(const text& name) const { return s_set && s_contains(s_set, name); }

private:
    template <class Set>
    static bool contains_in(const void* set, const text& name) {
        const Set& s = *static_cast<const Set*>(set);
        return s.find(name) != s.end();
    }

    const void* s_set;
    bool (*s_contains)(const void*, const text&);
};

// The identifier's side of the "meta" charset step.
class langid_charset_target {
public:
    virtual ~langid_charset_target() {}
    // True while a declared charset may still fix the encoding
    // ("use-charset-setting" on and the encoding not yet identified).
    virtual bool wants_declared_charset() const = 0;
    // True when the identifier has languages for this canonical encoding.
    virtual bool covers_encoding(const char* canonical_encoding) const = 0;
    // Fixes the encoding for the rest of the document (the identifier's
    // set_encoding), given the charset as the document names it.
    virtual void set_declared_encoding(const char* charset) = 0;
};

class langid_markup_remover {
public:
    // The longest element name compared; longer names are cut.
    static const unsigned long name_buffer_size = 128;

    // names and target may be null: then no "meta" element is looked at.
    langid_markup_remover(const langid_element_names& markup_elements,
                          const langid_element_names& remove_markup_content, unsigned long markup_threshold,
                          const language_encoding_map* names = nullptr, langid_charset_target* target = nullptr);

    // Copies in[0 .. n) to out without the markup elements (and the content
    // of the remove-content ones) and without character references; out
    // must hold n bytes. Sets markup_found when more elements were met than
    // the threshold; returns the bytes written.
    unsigned long remove_markup(const unsigned char* in, unsigned long n, unsigned char* out, bool& markup_found);
    // The same over characters, for fixed-width multibyte encodings, without
    // the "meta" step.
    unsigned long remove_multibyte_markup(const character* in, unsigned long n, character* out,
                                          bool& markup_found);
    // The markup elements counted by the last removal.
    unsigned long markup_count() const { return s_markup_count; }

    // The name of the element whose '<' is at position, lowered, in
    // name_buffer (name_buffer_size characters); returns the position of the
    // element's closing '>', or end when there is none.
    static unsigned long extract_markup_element(const unsigned char* in, unsigned long position, unsigned long end,
                                                character* name_buffer, text& name);
    static unsigned long extract_multibyte_markup_element(const character* in, unsigned long position,
                                                          unsigned long end, character* name_buffer, text& name);
    // The name has the word's length and, lower-cased, its bytes.
    static bool is_lowercase_equal(const text& name, const char* word);
    // True when some byte is 0, as in UTF-16, UCS-2 and UCS-4 text.
    static bool is_multibyte_fixed_encoding(const unsigned char* in, unsigned long n);

private:
    void declared_charset_step(const unsigned char* element, unsigned long length);

    langid_element_names s_markup_elements;
    langid_element_names s_remove_markup_content;
    unsigned long s_markup_threshold;
    const language_encoding_map* s_names;
    langid_charset_target* s_target;
    charset_finder s_charset_finder;
    unsigned long s_markup_count;
};

}  // namespace velnor

#endif
