/*
 * Maps a tagger's tag to the host's part-of-speech vocabulary by its leading letters. name_of
 * reads the lower-cased tag and picks either a fixed word or a slice of the tag, capitalised or
 * not. rename_tag writes that choice over the record's tag buffer and grows it with realloc only
 * when it no longer fits the given room.
 */
#include "plugin/host_tags.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace termkit {

namespace {

// What a tag becomes: a word of the host's vocabulary, or `count`
// characters of the lower-cased tag from `from` on, the first capitalised
// or not.
struct host_name {
    const char* word;
    // Start of the slice; only the case of a 'd' tag with '/' then 'p' after its third character
    // sets it.
    unsigned long from;
    unsigned long count;
    bool capital;
};

host_name word(const char* w) { return host_name{w, 0, 0, false}; }
host_name first(unsigned long n) { return host_name{nullptr, 0, n, true}; }
// A count of ~0ul means every character from `from` on; rename_tag cuts it to what the tag holds.
host_name whole() { return host_name{nullptr, 0, ~0ul, true}; }
host_name unchanged() { return host_name{nullptr, 0, ~0ul, false}; }

bool german(const char* language) { return language && std::strncmp(language, "german", 6) == 0; }

// Expects a tag that rename_tag has already lower-cased. Example: "adjective" has 'j' as its third
// character, so it keeps three characters and becomes "Adj"; "auxiliary" has 'x' third and becomes
// "Aux".
host_name name_of(const char* tag, unsigned long length, const RETURN_INFO& record, const char* language) {
    // The n-th character (from 1); none past the tag's end.
    auto at = [&](unsigned long n) -> char { return n <= length ? tag[n - 1] : '\0'; };
    switch (at(1)) {
    case 'a':
        switch (at(3)) {
        case 'b': return first(4);
        case 'j': return first(3);
        case 'n': case 'p': return word("Aux");
        case 'v': case 'x': return first(3);
        default: return whole();
        }
    case 'c':
        // Only here is the record's term read: a term starting with an ASCII capital makes the
        // comparative a noun.
        if (at(2) == 'm' && german(language))
            return word(record.term_l > 0 && record.term[0] >= 'A' && record.term[0] <= 'Z' ? "Noun" : "Adj");
        if (at(2) == 'l')
            return word("Noun");
        return first(4);
    case 'd':
        if (length <= 3)
            return whole();
        if (at(4) == '-')
            return first(3);
        if (at(4) == '/' && at(5) == 'p')
            return host_name{nullptr, 4, 4, true};
        return unchanged();
    case 'f': return word("Noun");
    case 'i': return whole();
    case 'm': return at(2) == 'o' ? word("Verb") : unchanged();
    case 'n':
        switch (at(2)) {
        case 'o': return whole();
        case 'n': return word("Noun");
        case 'u': return first(3);
        default: return unchanged();
        }
    case 'o': return word("Adj");
    case 'p':
        switch (at(3)) {
        case 'e': return length == 3 ? word("Aux") : first(4);
        case 'o': return at(4) == 'n' || at(4) == 'p' ? first(4) : whole();
        case 'r': return first(4);
        case 'n': return first(5);
        default: return whole();
        }
    case 'q': return word("Adj");
    case 's': return word("Aux");
    case 'v': return at(2) == '/' && at(3) == 'a' ? word("VerbAdj") : word("Verb");
    default: return unchanged();
    }
}

}  // namespace

char* strlwr(char* s) {
    if (s == nullptr)
        return s;
    for (char* p = s; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return s;
}

int getQELtag(RETURN_INFO* textout, const char* language) {
    if (textout == nullptr || textout->tag == nullptr || textout->tag_l <= 0)
        return 0;
    // The room assumed is the tag's bytes plus its NUL, so any longer name reallocates.
    return rename_tag(textout, language, static_cast<unsigned long>(textout->tag_l) + 1);
}

int rename_tag(RETURN_INFO* textout, const char* language, unsigned long room) {
    if (textout == nullptr || textout->tag == nullptr || textout->tag_l <= 0)
        return 0;
    // The tag must be NUL-terminated for strlwr.
    strlwr(textout->tag);
    const unsigned long length = static_cast<unsigned long>(textout->tag_l);
    const host_name name = name_of(textout->tag, length, *textout, language);
    unsigned long count;
    if (name.word) {
        count = std::strlen(name.word);
    } else {
        // A slice starting past the tag's end is empty.
        const unsigned long available = name.from < length ? length - name.from : 0;
        count = name.count < available ? name.count : available;
    }
    // count + 1 bytes are needed with the NUL. If realloc fails, the old buffer stays in the
    // record and the exception leaves the record intact.
    if (count >= room) {
        char* larger = static_cast<char*>(std::realloc(textout->tag, count + 1));
        if (larger == nullptr)
            throw std::bad_alloc();
        textout->tag = larger;
    }
    char* tag = textout->tag;
    if (name.word) {
        std::memcpy(tag, name.word, count);
    } else {
        // memmove, because a slice with nonzero `from` overlaps its destination in the same
        // buffer.
        std::memmove(tag, tag + name.from, count);
        if (name.capital && count > 0 && tag[0] >= 'a' && tag[0] <= 'z')
            tag[0] = static_cast<char>(tag[0] - 'a' + 'A');
    }
    tag[count] = '\0';
    textout->tag_l = static_cast<int>(count);
    return 0;
}

}  // namespace termkit
