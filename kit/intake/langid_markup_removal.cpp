/*
 * Strips markup elements and character references from text before language identification, in a
 * byte form and in a form over decoded characters. One shared template reads the name after a '<',
 * lower-casing it, or gives "!" for comments and declarations. An element whose name is in the
 * markup set is dropped and counted, and one also in the content set takes its content with it.
 * Any other '<' stays as text. The count, compared with the threshold, tells the caller whether
 * markup was found, and the byte form also passes each meta element to the charset finder.
 */
#include "kit/intake/langid_markup_removal.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/platform/language_encoding_map.h"

#include <cstring>

namespace velnor {

namespace {

// These overloads let one template read bytes and characters alike as code points.
inline std::uint32_t code_of(unsigned char b) { return b; }
inline std::uint32_t code_of(const character& c) { return c.code(); }

inline bool is_space(std::uint32_t c) { return unicode_utilities::is_white_space(c); }

// Reads the element name after the '<' at position; see
// extract_markup_element. lower_oe: U+0152 is lowered too.
template <class Symbol>
unsigned long extract_element(const Symbol* in, unsigned long position, unsigned long end, character* name_buffer,
                              text& name, bool lower_oe) {
    // Skipping '/' as well as white space gives "</script >" the name "script", so a closing tag
    // compares equal to its opening tag.
    unsigned long i = position;
    while (i < end) {
        std::uint32_t c = code_of(in[i]);
        if (!is_space(c) && c != '/' && c != '<')
            break;
        ++i;
    }
    // Comments and declarations are all named "!"; the returned position is their closing '>' or
    // end.
    if (i < end && code_of(in[i]) == '!') {
        name_buffer[0] = character('!');
        name = text(name_buffer, 1);
        // The "->" search starts at the byte after the first '-', so "<!-->" already ends at its
        // own '>'.
        if (i + 1 < end && code_of(in[i + 1]) == '-') {
            // A comment runs to the first "->".
            for (unsigned long j = i + 2; j + 1 < end; ++j)
                if (code_of(in[j]) == '-' && code_of(in[j + 1]) == '>')
                    return j + 1;
            return end;
        }
        for (unsigned long j = i + 1; j < end; ++j)
            if (code_of(in[j]) == '>')
                return j;
        return end;
    }
    // Names longer than name_buffer_size are cut at that length and the rest is skipped to '>'.
    // Only A..Z, 0xC6 and, when asked, U+0152 are lowered.
    unsigned long k = 0;
    while (i < end && k < langid_markup_remover::name_buffer_size) {
        std::uint32_t c = code_of(in[i]);
        if (is_space(c) || c == '>')
            break;
        if (c >= 0x41 && c <= 0x5A)
            c += 32;
        else if (c == 0xC6)
            c = 0xE6;
        else if (lower_oe && c == 0x152)
            c = 0x153;
        name_buffer[k++] = character(c);
        ++i;
    }
    name = text(name_buffer, k);
    // Returns the index of the '>', or end when there is none; callers turn it into the next
    // position with after().
    while (i < end && code_of(in[i]) != '>')
        ++i;
    return i;
}

// Drops a character reference from the '&' at i up to and including the
// first ';' or white space; returns where copying goes on.
template <class Symbol>
unsigned long skip_reference(const Symbol* in, unsigned long i, unsigned long n) {
    // The ';' or white space that ends the reference is dropped too: "a &x y" becomes "a y". An
    // unterminated reference drops everything to the end.
    unsigned long j = i + 1;
    while (j < n) {
        std::uint32_t c = code_of(in[j]);
        if (c == ';' || is_space(c))
            return j + 1;
        ++j;
    }
    return n;
}

// The position after an element that closes at end (which may be n).
inline unsigned long after(unsigned long end, unsigned long n) { return end < n ? end + 1 : n; }

}  // namespace

// s_names and s_target may be null; the byte form then never runs the charset step.
langid_markup_remover::langid_markup_remover(const langid_element_names& markup_elements,
                                             const langid_element_names& remove_markup_content,
                                             unsigned long markup_threshold, const language_encoding_map* names,
                                             langid_charset_target* target)
    : s_markup_elements(markup_elements), s_remove_markup_content(remove_markup_content),
      s_markup_threshold(markup_threshold), s_names(names), s_target(target), s_markup_count(0) {}

unsigned long langid_markup_remover::extract_markup_element(const unsigned char* in, unsigned long position,
                                                            unsigned long end, character* name_buffer, text& name) {
    return extract_element(in, position, end, name_buffer, name, false);
}

unsigned long langid_markup_remover::extract_multibyte_markup_element(const character* in, unsigned long position,
                                                                      unsigned long end, character* name_buffer,
                                                                      text& name) {
    return extract_element(in, position, end, name_buffer, name, true);
}

// The lengths must match and each lowered code must equal the byte of word, which is taken as
// already lower case.
bool langid_markup_remover::is_lowercase_equal(const text& name, const char* word) {
    unsigned long length = std::strlen(word);
    if (name.length() != length)
        return false;
    for (unsigned long i = 0; i < length; ++i)
        if (unicode_utilities::to_lower_case(name.characters()[i].code()) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

// True when any of the n bytes is zero; empty input gives false.
bool langid_markup_remover::is_multibyte_fixed_encoding(const unsigned char* in, unsigned long n) {
    return n > 0 && std::memchr(in, 0, n) != nullptr;
}

// A name the encoding map rejects, or whose canonical encoding the target does not cover, is
// ignored. Otherwise the target gets the finder's lower-cased name, not the canonical one.
void langid_markup_remover::declared_charset_step(const unsigned char* element, unsigned long length) {
    char_ptr charset = s_charset_finder.find_charset(element, length);
    if (charset.ptr()[0] == '\0')
        return;
    const char* canonical = nullptr;
    try {
        canonical = s_names->map_encoding(charset.ptr());
    } catch (const encoding_not_supported&) {
        return;  // a charset the tables do not know leaves the encoding open
    }
    if (s_target->covers_encoding(canonical))
        s_target->set_declared_encoding(charset.ptr());
}

// out needs room for n bytes: each byte written is one byte read, so the returned length never
// exceeds n.
unsigned long langid_markup_remover::remove_markup(const unsigned char* in, unsigned long n, unsigned char* out,
                                                   bool& markup_found) {
    character name_buffer[name_buffer_size];
    character other_buffer[name_buffer_size];
    unsigned long count = 0;
    unsigned long o = 0;
    unsigned long i = 0;
    // Where the next '<' and '&' stand (n: none), looked for again only once
    // passed: text between them is copied as it stands, in one run.
    auto next_of = [&](unsigned char b) -> unsigned long {
        const void* at = n > i ? std::memchr(in + i, b, n - i) : nullptr;
        return at ? static_cast<unsigned long>(static_cast<const unsigned char*>(at) - in) : n;
    };
    unsigned long next_open = next_of('<');
    unsigned long next_reference = next_of('&');
    while (i < n) {
        if (next_open < i)
            next_open = next_of('<');
        if (next_reference < i)
            next_reference = next_of('&');
        const unsigned long run_end = next_open < next_reference ? next_open : next_reference;
        // For "ab<b>c" this copies "ab" in one memcpy and then stops with i on '<'.
        if (run_end > i) {
            std::memcpy(out + o, in + i, run_end - i);
            o += run_end - i;
            i = run_end;
            continue;
        }
        unsigned char b = in[i];
        if (b == '<') {
            text name;
            unsigned long end = extract_markup_element(in, i, n, name_buffer, name);
            // The element from '<' through its '>' goes to the finder before the markup test, so a
            // meta element is looked at even when meta is not in the markup set.
            if (s_target && s_names && s_target->wants_declared_charset() && is_lowercase_equal(name, "meta"))
                declared_charset_step(in + i, after(end, n) - i);
            // Only the '<' is consumed here; the runs resume at i+1, so the rest of the element is
            // copied as plain text.
            if (!s_markup_elements.contains(name)) {
                out[o++] = b;
                ++i;
                continue;
            }
            ++count;
            unsigned long next = after(end, n);
            if (s_remove_markup_content.contains(name)) {
                // Everything up to and including the next element of the
                // same name goes; a '<' inside the content may start no
                // element at all, so the search goes on right after it.
                unsigned long j = next;
                // When no element of the same name follows, everything up to the end of the input
                // is dropped.
                next = n;
                for (; j < n; ++j) {
                    if (in[j] != '<')
                        continue;
                    text other;
                    unsigned long other_end = extract_markup_element(in, j, n, other_buffer, other);
                    // Names are compared as lowered, so "</SCRIPT>" ends the content of
                    // "<script>"; a second opening tag of that name ends it too.
                    if (other == name) {
                        next = after(other_end, n);
                        break;
                    }
                }
            }
            i = next;
        } else if (b == '&') {
            i = skip_reference(in, i, n);
        } else {
            out[o++] = b;
            ++i;
        }
    }
    // The test is strict: with a threshold of 2, three elements set markup_found and two do not.
    s_markup_count = count;
    markup_found = count > s_markup_threshold;
    return o;
}

unsigned long langid_markup_remover::remove_multibyte_markup(const character* in, unsigned long n, character* out,
                                                             bool& markup_found) {
    character name_buffer[name_buffer_size];
    character other_buffer[name_buffer_size];
    unsigned long count = 0;
    unsigned long o = 0;
    unsigned long i = 0;
    // Walks one character at a time, with neither run copying nor the charset step.
    while (i < n) {
        std::uint32_t c = in[i].code();
        if (c == '<') {
            text name;
            unsigned long end = extract_multibyte_markup_element(in, i, n, name_buffer, name);
            if (!s_markup_elements.contains(name)) {
                out[o++] = in[i];
                ++i;
                continue;
            }
            ++count;
            unsigned long next = after(end, n);
            if (s_remove_markup_content.contains(name)) {
                // The content ends at the next element of the same name or
                // of any other markup element; the '<' of anything else is
                // kept.
                unsigned long j = next;
                next = n;
                for (; j < n; ++j) {
                    if (in[j].code() != '<')
                        continue;
                    text other;
                    unsigned long other_end = extract_multibyte_markup_element(in, j, n, other_buffer, other);
                    // Unlike the byte form, any markup element ends the content, not only one of
                    // the same name.
                    if (other == name || s_markup_elements.contains(other)) {
                        next = after(other_end, n);
                        break;
                    }
                    // Only the '<' of elements that do not end the content is kept; every other
                    // character inside the content is dropped.
                    out[o++] = in[j];
                }
            }
            i = next;
        } else if (c == '&') {
            i = skip_reference(in, i, n);
        } else {
            out[o++] = in[i];
            ++i;
        }
    }
    s_markup_count = count;
    markup_found = count > s_markup_threshold;
    return o;
}

}  // namespace velnor
