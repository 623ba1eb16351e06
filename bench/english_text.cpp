/*
 * Generates the same English-like prose on every run: a fixed-seed generator picks sentence
 * lengths, word kinds and punctuation from the tables, and english_paragraphs joins sentences into
 * paragraphs until the byte count is covered. The list is a function-local static remade only for
 * a different size, which replaces the contents behind references handed out earlier. Each rebuild
 * restarts the same seed, so a larger size holds the smaller text as its prefix.
 */
#include "bench/english_text.h"

#include <cstdint>

namespace termkit_bench {

namespace {

const char* const words[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on",
    "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they", "you",
    "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when", "will",
    "would", "who", "so", "no", "time", "people", "year", "way", "day", "man", "thing", "woman", "life",
    "child", "world", "school", "state", "family", "student", "group", "country", "problem", "hand", "part",
    "place", "case", "week", "company", "system", "program", "question", "work", "government", "number",
    "night", "point", "home", "water", "room", "mother", "area", "money", "story", "fact", "month", "lot",
    "right", "study", "book", "eye", "job", "word", "business", "issue", "side", "kind", "head", "house",
    "service", "friend", "father", "power", "hour", "game", "line", "end", "member", "law", "car", "city",
    "community", "name", "president", "team", "minute", "idea", "kid", "body", "information", "back",
    "parent", "face", "others", "level", "office", "door", "health", "person", "art", "war", "history",
    "party", "result", "change", "morning", "reason", "research", "girl", "guy", "moment", "air", "teacher",
    "force", "education", "make", "know", "take", "see", "come", "think", "look", "want", "give", "use",
    "find", "tell", "ask", "seem", "feel", "try", "leave", "call", "good", "new", "first", "last", "long",
    "great", "little", "own", "other", "old", "big", "high", "different", "small", "large", "next", "early",
    "young", "important", "few", "public", "bad", "same", "able", "quickly", "finally", "however"};
const char* const names[] = {"Smith", "Johnson", "Reed", "Lowe", "Garcia", "Miller", "Davis", "London",
                             "Paris", "Boston", "Monday", "April"};
const char* const specials[] = {"don't", "it's", "well-known", "colour(s)", "(re)build", "1,000", "3.5",
                                "U.S.", "e-mail", "o'clock", "twenty-one", "can't"};
const char* const abbreviations[] = {"Mr.", "Dr.", "Mrs.", "St.", "Prof.", "e.g.", "etc.", "Inc."};

// A small linear congruential generator: the same text on every run.
struct lcg {
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    // Returns 0 to n-1 from the state's bits above bit 33, and n must not be 0.
    unsigned next(unsigned n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((state >> 33) % n);
    }
};

// N comes from the array's type, so a table can grow without other changes.
template <std::size_t N>
const char* pick(lcg& g, const char* const (&list)[N]) {
    return list[g.next(N)];
}

std::string sentence(lcg& g) {
    std::string s;
    // Each sentence has 6 to 23 words, and about one in 12 is wrapped in quotes.
    const unsigned length = 6 + g.next(18);
    const bool quoted = g.next(12) == 0;
    if (quoted)
        s += '"';
    for (unsigned i = 0; i < length; ++i) {
        std::string w;
        // Out of 40 draws: 1 abbreviation plus name, 2 names, 2 specials, 1 number below 2000 and
        // 34 common words. The abbreviation case puts a period inside the sentence.
        const unsigned kind = g.next(40);
        if (kind == 0)
            w = std::string(pick(g, abbreviations)) + " " + pick(g, names);
        else if (kind < 3)
            w = pick(g, names);
        else if (kind < 5)
            w = pick(g, specials);
        else if (kind == 5)
            w = std::to_string(g.next(2000));
        else
            w = pick(g, words);
        // Only a leading lowercase letter is raised: "don't" gives "Don't", while "(re)build",
        // "1,000" and names stay as they are.
        if (i == 0 && w[0] >= 'a' && w[0] <= 'z')
            w[0] = static_cast<char>(w[0] - 'a' + 'A');
        if (i > 0)
            s += ' ';
        s += w;
        if (i + 1 < length && g.next(9) == 0)
            s += ',';
    }
    // One sentence in 10 ends in "?", and a quote closes after the mark.
    s += g.next(10) == 0 ? "?" : ".";
    if (quoted)
        s += '"';
    return s;
}

}  // namespace

const std::vector<std::string>& english_paragraphs(std::size_t bytes) {
    static std::vector<std::string> paragraphs;
    static std::size_t made_for = 0;
    // made_for starts at 0, so a request for 0 bytes returns the empty list without building
    // anything.
    if (made_for != bytes) {
        paragraphs.clear();
        lcg g;
        std::size_t total = 0;
        while (total < bytes) {
            std::string p;
            // Sentences are added until the paragraph reaches 600 bytes, so a paragraph may pass
            // that by up to one sentence.
            while (p.size() < 600)
                p += (p.empty() ? "" : " ") + sentence(g);
            // One byte per paragraph for the break between paragraphs, and the last paragraph may
            // carry the total past bytes.
            total += p.size() + 1;
            paragraphs.push_back(p);
        }
        made_for = bytes;
    }
    return paragraphs;
}

const std::vector<std::string>& english_words() {
    static const std::vector<std::string> list(std::begin(words), std::end(words));
    return list;
}

const std::vector<std::string>& english_abbreviations() {
    static const std::vector<std::string> list(std::begin(abbreviations), std::end(abbreviations));
    return list;
}

}  // namespace termkit_bench
