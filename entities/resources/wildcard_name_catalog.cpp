/*
 * Matches names against a compiled catalog of wildcard patterns, which the constructor loads from
 * the wildcard section of a catalog file and checks for consistency before use. Text is first
 * turned into a byte string of tokens separated by blanks and padded with zeros. Two filter passes
 * over shift and bucket tables then pick candidate patterns, and a bit-parallel automaton for each
 * candidate runs over the bytes bit by bit. Each automaton acceptance is confirmed against the
 * pattern's tokens before the match start is found. extract_entities and extract_group turn hits
 * into pq_nc_match records over document tokens, while get_canonicals and get_variants turn hits
 * on a query into canonical texts, categories and types from the lookup's pool.
 */
#include "entities/resources/wildcard_name_catalog.h"

#include "entities/engine/types/pq_error.h"
#include "entities/engine/types/pq_meta_data.h"
#include "entities/resources/catalog_escapes.h"
#include "kit/foundation/unicode_utilities.h"

#include <algorithm>
#include <cstring>

namespace {

// Token separator in the built byte text: extract_group and perform_match put blanks between and
// around tokens, and match_wildcard_patterns splits tokens on it.
const unsigned char blank = ' ';

using catalog_escapes::is_wildcard_at;
using catalog_escapes::without_escapes;

}  // namespace

// Throws PQ_Error on a null lookup before the file is opened; the lookup is kept as a pointer and
// dereferenced later for the pool, configuration and tables, so it must outlive this object.
wildcard_name_catalog::wildcard_name_catalog(const char* path, const name_catalog_lookup* lookup)
    : m_lookup(lookup), m_case_sensitive(false), m_window(0) {
    if (lookup == nullptr)
        throw PQ_Error("NULL name catalog lookup!", PQ_FAILURE_ERROR);
    catalog_file file(path);
    name_catalog_header header;
    file.read_header(header);
    // A nonzero case flag keeps text as written; otherwise extract_group upper-cases each
    // character before matching.
    m_case_sensitive = header[name_catalog_header::case_flag] != 0;
    file.seek(header[name_catalog_header::wildcard_section]);
    read_compiled_name_catalog(file);
}

wildcard_name_catalog::~wildcard_name_catalog() {}

std::uint32_t wildcard_name_catalog::read_big_endian(catalog_file& file) const { return file.read_big_endian_integer(); }

void wildcard_name_catalog::read_compiled_name_catalog(catalog_file& file) {
    // A leading zero means the section holds no patterns: m_patterns stays empty, check_tables is
    // not run, and every matching method then returns at once.
    if (read_big_endian(file) == 0)
        return;
    read_big_endian(file);  // window and piece length of the unused set
    read_big_endian(file);
    m_window = read_big_endian(file);
    m_first.piece_length = read_big_endian(file);
    m_second.piece_length = read_big_endian(file);
    // Skips a counted list of length-prefixed strings that this class does not keep.
    auto skip_strings = [&file]() {
        const std::uint32_t n = file.read_count(4);
        for (std::uint32_t k = 0; k < n; ++k)
            file.skip(file.read_count(1));
    };
    skip_strings();
    // Each pattern string is read whole, including the extra last byte that units_of, start_of and
    // check_tables step over.
    const std::uint32_t patterns = file.read_count(4);
    m_patterns.resize(patterns);
    for (std::string& pattern : m_patterns) {
        pattern.resize(file.read_count(1));
        file.read(&pattern[0], pattern.size());
    }
    skip_strings();
    // One pool offset per pattern, naming its canonical record; check_tables requires exactly one
    // per pattern, each below pool_size.
    m_entry_offsets.resize(file.read_count(4));
    for (std::uint32_t& offset : m_entry_offsets)
        offset = read_big_endian(file);

    // 24 is the byte size of one row: six big-endian words, of which the first two are not kept.
    const std::uint32_t rows = file.read_count(24);
    for (filter_set* set : {&m_first, &m_second}) {
        set->shift.resize(rows);
        set->bound.resize(rows);
    }
    for (std::uint32_t h = 0; h < rows; ++h) {
        read_big_endian(file);
        read_big_endian(file);
        m_first.shift[h] = read_big_endian(file);
        m_first.bound[h] = read_big_endian(file);
        m_second.shift[h] = read_big_endian(file);
        m_second.bound[h] = read_big_endian(file);
    }
    // Eight-byte entries that are skipped whole.
    const std::uint32_t unused_entries = file.read_count(8);
    file.skip(8ull * unused_entries);

    // 28 bytes per entry: pattern, check and piece offset for each of the two filter sets, then
    // one length.
    const std::uint32_t entries = file.read_count(28);
    for (filter_set* set : {&m_first, &m_second}) {
        set->pattern.resize(entries);
        set->check.resize(entries);
        set->piece_offset.resize(entries);
    }
    std::vector<std::uint32_t> lengths(entries);
    for (std::uint32_t k = 0; k < entries; ++k) {
        for (filter_set* set : {&m_first, &m_second}) {
            set->pattern[k] = read_big_endian(file);
            set->check[k] = read_big_endian(file);
            set->piece_offset[k] = read_big_endian(file);
        }
        // Lengths are kept by entry index and later given to the automaton of the same index, so
        // entry k's length serves pattern k.
        lengths[k] = read_big_endian(file);
    }

    m_automata.resize(patterns);
    // Member pointers let one loop fill all four mask arrays; the file holds each array for every
    // automaton before the next array, in this order.
    std::vector<std::uint32_t> automaton::*const lists[4] = {&automaton::at_other, &automaton::at_blank,
                                                             &automaton::for_zero, &automaton::for_one};
    for (auto list : lists) {
        // Each of the four lists must carry one record per pattern.
        if (file.read_count(4) != patterns)
            file.corrupted();
        for (automaton& a : m_automata) {
            std::vector<std::uint32_t>& words = a.*list;
            words.resize(file.read_count(4));
            for (std::uint32_t& w : words)
                w = read_big_endian(file);
        }
    }
    // Bounded by entries as well, because check_tables, which rejects fewer entries than patterns,
    // runs only after this.
    for (std::uint32_t a = 0; a < patterns && a < entries; ++a)
        m_automata[a].length = lengths[a];
    check_tables(file);
}

// What the filters and the verifier index must lie inside the tables:
// every block hash has a row and a next row, every bucket entry a row,
// every pattern its columns, its entry record inside the pool and four
// mask arrays of one length that hold its accepting state.
void wildcard_name_catalog::check_tables(catalog_file& file) {
    const std::size_t patterns = m_patterns.size();
    if (patterns == 0)
        return;
    // Sized for the largest block_hash plus one, since filter_pass reads bound[h + 1]. With more
    // than 500 patterns the three-byte hash reaches 25*255+5*255+255 = 7905, needing 7907 rows;
    // otherwise 5*255+255 = 1530, needing 1532.
    const std::size_t rows_needed = patterns > 500 ? 25 * 255 + 5 * 255 + 255 + 2 : 5 * 255 + 255 + 2;
    const std::size_t entries = m_first.pattern.size();
    if (m_entry_offsets.size() != patterns || m_first.shift.size() < rows_needed || entries < patterns)
        file.corrupted();
    for (std::uint32_t offset : m_entry_offsets)
        if (offset >= m_lookup->pool_size())
            file.corrupted();
    std::size_t longest = 0;
    for (const std::string& p : m_patterns)
        longest = std::max(longest, p.size());
    // filter_pass compares text at p + m_window - piece_length, so the window may not exceed the
    // longest pattern and each piece may not exceed the window; that keeps the offset at or after
    // p.
    if (m_window > longest)
        file.corrupted();
    for (const filter_set* set : {&m_first, &m_second}) {
        if (set->piece_length > m_window)
            file.corrupted();
        // Bucket entries run from bound[h] + 1 to bound[h + 1], so the largest bound must index an
        // entry and every entry from 1 up to it must name a pattern; filter_pass never reads entry
        // 0.
        std::uint32_t top = 0;
        for (std::uint32_t b : set->bound)
            top = std::max(top, b);
        if (top >= entries)
            file.corrupted();
        for (std::uint32_t k = 1; k <= top; ++k)
            if (set->pattern[k] >= patterns)
                file.corrupted();
        // A piece may start at the pattern's end, but not past it.
        for (std::size_t a = 0; a < patterns; ++a)
            if (set->piece_offset[a] > m_patterns[a].size())
                file.corrupted();
    }
    for (std::size_t a = 0; a < patterns; ++a) {
        automaton& m = m_automata[a];
        const std::size_t words = m.at_other.size();
        if (words == 0 || m.at_blank.size() != words || m.for_zero.size() != words || m.for_one.size() != words)
            file.corrupted();
        const std::string& p = m_patterns[a];
        // The stored pattern ends with one extra byte after its last character.
        if (p.size() >= 2 && is_wildcard_at(p, p.size() - 2))
            m.last = p[p.size() - 2];
        // Eight automaton states per byte. A pattern length of 5 gives state 40, word 1 and bit 8,
        // or bit 15 when the pattern ends with '?'.
        const std::uint64_t state = 8ull * m.length;
        m.accepting_word = static_cast<unsigned>(state / 32);
        m.accepting_bit = static_cast<unsigned>(state % 32) + (m.last == '?' ? 7 : 0);
        // The accepting word must lie inside the mask arrays, which were just checked to share one
        // size.
        if (state / 32 >= words)
            file.corrupted();
    }
}

// Bucket row for the bytes at p: with t[p] = 65 and t[p+1] = 66 the two-byte hash is 5*65+66 =
// 391. It reads up to t[p + 2], which the zero padding after the text keeps inside the buffer.
std::uint32_t wildcard_name_catalog::block_hash(const unsigned char* t, unsigned long p) const noexcept {
    if (m_patterns.size() > 500)
        return 25u * t[p] + 5u * t[p + 1] + t[p + 2];
    return 5u * t[p] + t[p + 1];
}

template <class Hit>
void wildcard_name_catalog::filter_pass(const filter_set& set, const unsigned char* text, unsigned long length,
                                        Hit hit) const {
    // Each text position p is tried: a nonzero shift for the bytes at p skips ahead by that
    // amount, while a zero shift opens the bucket of that hash. The same pattern can be reported
    // more than once, so callers must tolerate repeated hits.
    const unsigned long n = set.piece_length;
    unsigned long p = 0;
    while (p < length) {
        const std::uint32_t h = block_hash(text, p);
        const std::uint32_t d = set.shift[h];
        if (d != 0) {
            p += d;
            continue;
        }
        // The piece is compared at the end of the window that starts at p. Its first two bytes
        // give the check value each bucket entry must equal before the byte comparison. w + 1 can
        // pass length, which is why callers append m_window + 3 zero bytes.
        const unsigned long w = p + m_window - n;
        const std::uint32_t g = 5u * text[w] + text[w + 1];
        for (std::uint32_t k = set.bound[h] + 1; k <= set.bound[h + 1]; ++k) {
            if (set.check[k] != g)
                continue;
            const std::uint32_t a = set.pattern[k];
            const std::string& pattern = m_patterns[a];
            std::size_t j = set.piece_offset[a];
            bool same = true;
            for (unsigned long i = 0; i < n && same; ++i, ++j) {
                // A backslash in the stored pattern is stepped over so the byte after it is
                // compared literally; the test w + i < length keeps the zero padding from
                // matching.
                if (j < pattern.size() && pattern[j] == '\\')
                    ++j;
                same = w + i < length && j < pattern.size() &&
                       static_cast<unsigned char>(pattern[j]) == text[w + i];
            }
            if (same)
                hit(a);
        }
        p += 1;
    }
}

void wildcard_name_catalog::match_patterns(std::vector<match_info>& hits, const unsigned char* text,
                                           unsigned long length) const {
    if (m_patterns.empty())
        return;
    // marks flags each pattern the first pass hit, so a pattern is counted once however often its
    // pieces are found.
    std::vector<char> marks(m_patterns.size(), 0);
    std::size_t marked = 0;
    filter_pass(m_first, text, length, [&](std::uint32_t a) {
        if (!marks[a]) {
            marks[a] = 1;
            ++marked;
        }
    });
    std::vector<std::uint32_t> candidates;
    // With fewer than three candidates the second pass is skipped and they go on in index order.
    // Otherwise a pattern must be hit by both passes, and clearing its mark keeps it from being
    // added twice.
    if (marked < 3) {
        for (std::uint32_t a = 0; a < marks.size(); ++a)
            if (marks[a])
                candidates.push_back(a);
    } else {
        filter_pass(m_second, text, length, [&](std::uint32_t a) {
            if (marks[a]) {
                marks[a] = 0;
                candidates.push_back(a);
            }
        });
    }
    match_wildcard_patterns(hits, text, length, candidates);
}

void wildcard_name_catalog::match_wildcard_patterns(std::vector<match_info>& hits, const unsigned char* text,
                                                    unsigned long end,
                                                    const std::vector<std::uint32_t>& candidates) const {
    // Per candidate, s holds the automaton's state bits, and t holds s as it was before the
    // current bit step, which the keep mask combines with. finished stops a candidate after a hit
    // on a pattern ending in '*'.
    struct state {
        std::vector<std::uint32_t> s;
        std::vector<std::uint32_t> t;
        bool finished = false;
    };
    std::vector<state> states(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const std::size_t words = m_automata[candidates[c]].at_other.size();
        // All ones means no active state: a zero bit marks an active state, and each left shift
        // brings a zero into bit 0, which the mask may then set.
        states[c].s.assign(words, 0xFFFFFFFFu);
        states[c].t.assign(words, 0xFFFFFFFFu);
    }
    // Only closed tokens are kept: a token is added when the blank after it is read, so the
    // trailing blanks of the built text close the last one.
    std::vector<std::pair<unsigned long, unsigned long>> tokens;  // start, end of each token read
    unsigned long token_start = 0;
    for (unsigned long o = 0; o < end; ++o) {
        const unsigned char x = text[o];
        if (x == blank) {
            if (o > 0 && text[o - 1] != blank)
                tokens.push_back({token_start, o});
        } else if (o == 0 || text[o - 1] == blank) {
            token_start = o;
        }
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            state& st = states[c];
            if (st.finished)
                continue;
            const automaton& m = m_automata[candidates[c]];
            const std::vector<std::uint32_t>& keep = x == blank ? m.at_blank : m.at_other;
            const std::size_t words = st.s.size();
            // Each byte drives the automaton through eight steps, least significant bit first,
            // with the mask chosen by the bit's value.
            for (int bit = 0; bit < 8; ++bit) {
                const bool b = ((x >> bit) & 1) != 0;
                const std::vector<std::uint32_t>& mask = b ? m.for_one : m.for_zero;
                // Words go from high to low so that s[i - 1] still holds its old value when its
                // top bit carries into word i. A zero in the keep mask leaves a bit zero if it was
                // zero before the step, so states persist across bytes; which keep mask applies
                // depends on whether the byte is a blank.
                for (std::size_t i = words; i-- > 0;) {
                    std::uint32_t v = st.s[i] << 1;
                    if (i > 0)
                        v |= st.s[i - 1] >> 31;
                    st.s[i] = (v | mask[i]) & (keep[i] | st.t[i]);
                    st.t[i] = st.s[i];
                }
            }
            // The candidate is passed over while every bit of the accepting word from
            // accepting_bit upward is one, that is, while none of those states is active.
            if (((~st.s[m.accepting_word]) >> m.accepting_bit) == 0)
                continue;
            // The automaton runs bit by bit, so it can also accept the bits of
            // the text at another offset across a byte boundary; such a verdict
            // is no match of the pattern's tokens and is passed over.
            if (!matches_tokens(candidates[c], tokens, text))
                continue;
            match_info hit;
            hit.pattern = candidates[c];
            // A pattern ending in '*' runs to the end of the text, so its hit ends at the last
            // byte and the candidate stops; other hits end at the byte before the current one.
            if (m.last == '*') {
                hit.end = static_cast<std::uint32_t>(end - 1);
                st.finished = true;
            } else {
                hit.end = static_cast<std::uint32_t>(o > 0 ? o - 1 : 0);
            }
            // After a '?' ending the automaton is reset, so any later hit needs a fresh run
            // through the whole pattern.
            if (m.last == '?')
                st.s.assign(words, 0xFFFFFFFFu);
            hit.start = start_of(candidates[c], tokens, text);
            hits.push_back(hit);
        }
    }
}

// Byte-exact comparison; tokens of different lengths never match.
bool wildcard_name_catalog::compare_tokens(const unsigned char* a, unsigned long a_length, const unsigned char* b,
                                           unsigned long b_length) noexcept {
    return a_length == b_length && std::memcmp(a, b, a_length) == 0;
}

namespace {

// One unit of a pattern's token sequence.
struct pattern_unit {
    enum kind_type { glob, any_tokens, one_token } kind;
    std::string text;  // a glob: the token as stored, escapes kept
};

// The units of a stored pattern (its extra last byte dropped): tokens
// separated by blanks; a lone '*' stands for any number of whole tokens, a
// '?' that ends a token for one whole token after what comes before it.
std::vector<pattern_unit> units_of(const std::string& stored) {
    std::vector<pattern_unit> units;
    // The extra last byte is dropped before splitting; an empty stored pattern yields no units.
    const std::string p = stored.empty() ? stored : stored.substr(0, stored.size() - 1);
    for (std::size_t at = 0; at < p.size();) {
        if (p[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < p.size() && p[end] != ' ')
            ++end;
        std::string token = p.substr(at, end - at);
        // For the pattern text "AB? *" the units are glob "AB", one_token and any_tokens; a token
        // that is only '?' gives one_token alone.
        if (token == "*") {
            units.push_back({pattern_unit::any_tokens, ""});
        } else if (is_wildcard_at(token, token.size() - 1) && token.back() == '?') {
            token.pop_back();
            if (!token.empty())
                units.push_back({pattern_unit::glob, token});
            units.push_back({pattern_unit::one_token, ""});
        } else {
            units.push_back({pattern_unit::glob, token});
        }
        at = end;
    }
    return units;
}

// One pattern token against one text token: '*' (and a '?' inside the
// token) any run of bytes, a backslash makes the next byte literal. Greedy,
// going back only to the last wildcard met.
bool glob_matches(const std::string& g, const unsigned char* t, std::size_t n) {
    // star is the last wildcard seen, and mark is how far into the text it has absorbed. On a
    // mismatch the wildcard takes one more byte and matching resumes after it. For "A*C" against
    // "ABBC", 'C' fails at both B's and then matches the last byte.
    std::size_t i = 0, j = 0;
    std::size_t star = std::string::npos, mark = 0;
    while (j < n) {
        if (i < g.size() && is_wildcard_at(g, i)) {
            star = i++;
            mark = j;
            continue;
        }
        if (i < g.size()) {
            // A trailing backslash with nothing after it is compared as a plain backslash.
            const std::size_t literal = g[i] == '\\' && i + 1 < g.size() ? i + 1 : i;
            if (static_cast<unsigned char>(g[literal]) == t[j]) {
                i = literal + 1;
                ++j;
                continue;
            }
        }
        if (star == std::string::npos)
            return false;
        i = star + 1;
        j = ++mark;
    }
    // Wildcards left at the end match the empty rest, so "AB*" matches "AB".
    while (i < g.size() && is_wildcard_at(g, i))
        ++i;
    return i == g.size();
}

}  // namespace

// Whether the pattern's tokens match text tokens that end with the last
// token read.
bool wildcard_name_catalog::matches_tokens(std::uint32_t pattern,
                                           const std::vector<std::pair<unsigned long, unsigned long>>& tokens,
                                           const unsigned char* text) const {
    const std::vector<pattern_unit> units = units_of(m_patterns[pattern]);
    const std::size_t n = units.size();
    const std::size_t count = tokens.size();
    // reach[u * (count + 1) + k]: units 0..u-1 match text tokens j..k-1 for some j.
    std::vector<char> reach((n + 1) * (count + 1), 0);
    // Row 0 is all ones because the pattern may begin at any text token.
    for (std::size_t k = 0; k <= count; ++k)
        reach[k] = 1;
    for (std::size_t u = 1; u <= n; ++u) {
        const pattern_unit& unit = units[u - 1];
        for (std::size_t k = 0; k <= count; ++k) {
            bool ok = false;
            // any_tokens either takes no token (the row above) or one more token on top of itself
            // (the column to the left). The other kinds take exactly token k - 1, and one_token
            // accepts any token.
            if (unit.kind == pattern_unit::any_tokens)
                ok = reach[(u - 1) * (count + 1) + k] || (k > 0 && reach[u * (count + 1) + k - 1]);
            else if (k > 0 && reach[(u - 1) * (count + 1) + k - 1])
                ok = unit.kind == pattern_unit::one_token ||
                     glob_matches(unit.text, text + tokens[k - 1].first, tokens[k - 1].second - tokens[k - 1].first);
            reach[u * (count + 1) + k] = ok;
        }
    }
    // True only if every unit is used and the last one ends exactly at the last token read. For
    // example, units glob "AB" and one_token with tokens X, AB, Y set reach[1][2] and then
    // reach[2][3].
    return reach[n * (count + 1) + count] != 0;
}

// Walks the stored pattern back from its end, token by token, consuming
// text tokens back from the last one read; text is compared only at a '*'.
std::uint32_t wildcard_name_catalog::start_of(std::uint32_t pattern,
                                              const std::vector<std::pair<unsigned long, unsigned long>>& tokens,
                                              const unsigned char* text) const {
    // With no closed token there is nothing to point at, and 0 is returned.
    if (tokens.empty())
        return 0;
    const std::string& p = m_patterns[pattern];
    // t is the index of the text token the walk consumes next, counting back from the last one.
    long t = static_cast<long>(tokens.size()) - 1;
    std::size_t pos = p.size();
    while (pos > 0) {
        if (p[pos - 1] == ' ' || (pos == p.size() && p.size() >= 1)) {
            --pos;  // a separator, or the extra byte that ends the stored pattern
            continue;
        }
        // A wildcard '?' consumes one text token without comparing it.
        if (is_wildcard_at(p, pos - 1) && p[pos - 1] == '?') {
            --t;
            --pos;
            continue;
        }
        if (is_wildcard_at(p, pos - 1)) {
            // Backs q over the blanks and wildcards before this '*', then finds the token before
            // them, which is the literal the '*' runs back to.
            std::size_t q = pos - 1;
            while (q > 0 && (p[q - 1] == ' ' || p[q - 1] == '?' || p[q - 1] == '*'))
                --q;
            std::size_t literal_start = q;
            while (literal_start > 0 && p[literal_start - 1] != ' ')
                --literal_start;
            // With no literal before the '*', the match may begin at the first token.
            if (literal_start == q) {
                t = -1;
            } else {
                const std::string literal = without_escapes(p.substr(literal_start, q - literal_start));
                const unsigned char* l = reinterpret_cast<const unsigned char*>(literal.data());
                auto equal = [&](long k) {
                    return compare_tokens(text + tokens[k].first, tokens[k].second - tokens[k].first, l,
                                          literal.size());
                };
                // Searches back from t for a token equal to the literal, then moves to the first
                // of a run of equal tokens, so the start lies as early as such a run allows; if
                // the literal is not found, the walk ends at token 0.
                long k = t;
                while (k >= 0 && !equal(k))
                    --k;
                while (k > 0 && equal(k - 1))
                    --k;
                t = k >= 0 ? k - 1 : -1;
            }
            pos = literal_start;
            continue;
        }
        // Any other token consumes one text token without a comparison; match_wildcard_patterns
        // has already checked the tokens with matches_tokens before calling this.
        std::size_t token_start = pos;
        while (token_start > 0 && p[token_start - 1] != ' ')
            --token_start;
        --t;
        pos = token_start;
    }
    // A walk that ran past the first token is clamped to token 0; the result is the byte offset
    // where that token starts.
    const long first = t + 1 < 0 ? 0 : t + 1;
    return static_cast<std::uint32_t>(tokens[static_cast<std::size_t>(first)].first);
}

void wildcard_name_catalog::extract_entities(const doc_meta_data& record, unsigned long first_group,
                                             const velnor::segment_interface*,
                                             const velnor::term_segmentation_interface*, const std::set<CvPQString>&,
                                             velnor::sequence<pq_nc_match>& matches, bool enabled) const {
    // A disabled call or an empty catalog adds nothing. Groups before first_group are left out,
    // and each later group is matched on its own, so no match spans two groups.
    if (!enabled || m_patterns.empty())
        return;
    std::vector<wildcard_token> group;
    for (unsigned long g = first_group; g < record.wildcard_groups.size(); ++g) {
        const pq_group* wildcard_group = record.wildcard_groups[g];
        group.clear();
        for (unsigned long k = 0; k < wildcard_group->token_count; ++k) {
            // A group's tokens lie contiguously in wildcard_tokens, from first_token on.
            const pq_token* token = record.wildcard_tokens[wildcard_group->first_token + k];
            group.push_back(wildcard_token{token->text, token->start, token->end});
        }
        extract_group(group, matches);
    }
}

void wildcard_name_catalog::extract_group(const std::vector<wildcard_token>& group,
                                          velnor::sequence<pq_nc_match>& matches) const {
    if (m_patterns.empty() || group.empty())
        return;
    const name_catalog_configuration& configuration = m_lookup->configuration();
    // The byte text starts with two blanks. owner gives the group-token index of every byte: the
    // leading two blanks belong to token 0, and other blanks belong to the token before them.
    std::vector<unsigned char> text(2, blank);
    std::vector<std::size_t> owner(2, 0);
    std::vector<bool> joined(group.size(), false);  // follows its predecessor without a blank
    for (std::size_t i = 0; i < group.size(); ++i) {
        const velnor::text& t = group[i].text;
        for (unsigned long k = 0; k < t.length(); ++k) {
            // Upper-casing happens before UTF-8 encoding, so every byte of one character gets the
            // same owner.
            std::uint32_t c = t.characters()[k].code();
            if (!m_case_sensitive)
                c = velnor::unicode_utilities::to_upper_case(c);
            unsigned char bytes[4];
            const int n = nc_unicode_to_utf8::convert_character(c, bytes);
            text.insert(text.end(), bytes, bytes + n);
            owner.insert(owner.end(), static_cast<std::size_t>(n), i);
        }
        // A following one-character punctuation token that the configuration does not treat as a
        // break is glued on with no blanks and marked joined. Every other token, the last
        // included, gets two blanks after it.
        if (i + 1 < group.size() && group[i + 1].text.length() == 1) {
            const std::uint32_t next = group[i + 1].text.characters()[0].code();
            if (velnor::unicode_utilities::is_punctuation(next) && !configuration.is_break(next)) {
                joined[i + 1] = true;
                continue;
            }
        }
        text.insert(text.end(), 2, blank);
        owner.insert(owner.end(), 2, i);
    }
    const unsigned long length = text.size();
    // The zero padding beyond length lets filter_pass and block_hash read past the end, while
    // length still counts only the real bytes.
    text.insert(text.end(), m_window + 3, 0);

    std::vector<match_info> hits;
    match_patterns(hits, text.data(), length);
    cvpq_x_to_unicode_converter converter("utf_8");
    for (const match_info& hit : hits) {
        // The hit's first and last bytes map back to group tokens; a '*' hit ends on a trailing
        // blank, which the last token owns.
        const std::size_t f = owner[hit.start];
        const std::size_t l = owner[hit.end];
        CvPQString matched;
        // The matched text is rebuilt from the tokens as given, not upper-cased, with one space
        // between tokens unless the later one is joined.
        for (std::size_t i = f; i <= l; ++i) {
            if (i > f && !joined[i]) {
                const unsigned int space = ' ';
                matched.insertIntoString(&space, 1);
            }
            std::vector<unsigned int> cps(group[i].text.length());
            for (unsigned long k = 0; k < cps.size(); ++k)
                cps[k] = group[i].text.characters()[k].code();
            matched.insertIntoString(cps.data(), cps.size());
        }
        const canonical_info record(m_lookup->pool_string(m_entry_offsets[hit.pattern]));
        pq_nc_match match;
        match.sentence = 0;
        match.start = group[f].start;
        match.end = group[l].end;
        match.category = m_lookup->category_table()[record.category_index];
        // When the stored canonical holds a wildcard, the matched text is used as the canonical;
        // otherwise the stored UTF-8 canonical is decoded.
        match.canonical = catalog_escapes::has_wildcard(record.text)
                              ? matched
                              : decode_utf8(reinterpret_cast<const unsigned char*>(record.text),
                                            std::strlen(record.text), converter);
        match.matched_text = matched;
        matches.insert(matches.end(), match);
    }
}

void wildcard_name_catalog::perform_match(const CvPQString& query, std::vector<match_info>& hits) const {
    const name_catalog_configuration& configuration = m_lookup->configuration();
    // The query is built without case folding and starts with one blank. Each whitespace character
    // becomes two blanks unless the skipped test holds, and two more blanks close the text.
    std::vector<unsigned int> search(1, ' ');
    const unsigned int* q = query.codePoints();
    const unsigned long n = query.length();
    for (unsigned long i = 0; i < n; ++i) {
        if (!velnor::unicode_utilities::is_white_space(q[i])) {
            search.push_back(q[i]);
            continue;
        }
        const bool skipped = i + 1 < n && velnor::unicode_utilities::is_white_space(q[i + 1]) &&
                             velnor::unicode_utilities::is_punctuation(q[i]) && !configuration.is_break(q[i]);
        if (!skipped)
            search.insert(search.end(), 2, ' ');
    }
    search.insert(search.end(), 2, ' ');
    CvPQCString bytes("");
    CvPQString(search.data(), search.size()).asUTF8(bytes);
    std::vector<unsigned char> text(bytes.c_str(), bytes.c_str() + bytes.length());
    const unsigned long length = text.size();
    // Same zero padding as in extract_group, for the reads past the end in filter_pass and
    // block_hash.
    text.insert(text.end(), m_window + 3, 0);
    match_patterns(hits, text.data(), length);
}

void wildcard_name_catalog::add_entries(const std::vector<match_info>& hits, cvpq_string_vector& texts,
                                        cvpq_string_vector* categories, cvpq_string_vector* types,
                                        cvpq_x_to_unicode_converter& converter) const {
    // One entry is added per hit, so a pattern hit more than once is added more than once;
    // categories and types are filled only when their vectors are given.
    for (const match_info& hit : hits) {
        const canonical_info record(m_lookup->pool_string(m_entry_offsets[hit.pattern]));
        texts.insert(decode_utf8(reinterpret_cast<const unsigned char*>(record.text), std::strlen(record.text),
                                 converter));
        if (categories)
            categories->insert(m_lookup->category_table()[record.category_index]);
        if (types)
            types->insert(m_lookup->type_table()[record.type_index]);
    }
}

void wildcard_name_catalog::get_canonicals(const CvPQString* query, cvpq_string_vector& texts,
                                           cvpq_string_vector* categories, cvpq_string_vector* types,
                                           cvpq_x_to_unicode_converter& converter) const {
    // A null query or an empty catalog leaves the output vectors unchanged.
    if (query == nullptr || m_patterns.empty())
        return;
    std::vector<match_info> hits;
    perform_match(*query, hits);
    add_entries(hits, texts, categories, types, converter);
}

void wildcard_name_catalog::get_variants(const CvPQString* query, cvpq_string_vector& texts,
                                         cvpq_string_vector* categories, cvpq_string_vector* types,
                                         cvpq_x_to_unicode_converter& converter) const {
    // Variants come from the same hits as canonicals.
    get_canonicals(query, texts, categories, types, converter);
}
