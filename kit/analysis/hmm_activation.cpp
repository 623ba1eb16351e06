#include "kit/analysis/hmm_activation.h"

#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/lexicon.h"

#include <algorithm>
#include <cstring>

namespace velnor {

namespace {

const std::int32_t MINF = hmm_network::MINF;

// The distinct words of a few long documents: enough to keep the frequent
// ones from one segment to the next.
const unsigned long word_memo_entries = 16384;

// Scores are negative log-probabilities; a sum that is not negative has
// overflowed (or involved MINF) and counts as impossible.
inline std::int32_t add(std::int32_t a, std::int32_t b) {
    const std::int32_t s =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    return s >= 0 ? MINF : s;
}

}  // namespace

path_setindex_matrix::path_setindex_matrix(suballocator& sub, unsigned long column_size)
    : s_sub(sub), s_column_size(column_size), s_matrix(sub) {}

void path_setindex_matrix::resize(unsigned long new_size) {
    VELNOR_CHECK(new_size > s_matrix.size(), "path_setindex_matrix");
    while (s_matrix.size() < new_size) {
        std::uint8_t* column = static_cast<std::uint8_t*>(s_sub.allocate(s_column_size ? s_column_size : 1));
        std::memset(column, 0, s_column_size);
        s_matrix.push_back(column);
    }
}

std::uint8_t* const* path_setindex_matrix::columns(unsigned long n) {
    VELNOR_CHECK(n <= s_matrix.size(), "path_setindex_matrix");
    return s_matrix.begin();
}

std::uint8_t* path_setindex_matrix::get_column(unsigned long i) {
    VELNOR_CHECK(i < s_matrix.size(), "path_setindex_matrix");
    return s_matrix[i];
}

hmm_activation::hmm_activation(const hmm_network& network)
    : s_sub(1024, 2.0f),
      s_network(network),
      s_sentence_size(0),
      s_word_classes(s_sub),
      s_chosen_tags(s_sub),
      // The network holds every class to at most K and 255 tags.
      s_column_size(std::min<unsigned long>(network.largest_class_size(),
                                            hmm_network::maximum_class_size)),
      s_back_pointers(s_sub, s_column_size),
      s_column_a(nullptr),
      s_column_b(nullptr),
      s_word_memo(word_memo_entries),
      s_memo_lexicon(0),
      s_memo_guesser(0) {
    const unsigned long bytes = (s_column_size ? s_column_size : 1) * sizeof(std::int32_t);
    s_column_a = static_cast<std::int32_t*>(s_sub.allocate(bytes));
    s_column_b = static_cast<std::int32_t*>(s_sub.allocate(bytes));
}

hmm_activation::~hmm_activation() {}

lookup_memo& hmm_activation::word_memo(const lexicon& words, const lexicon& guesser) {
    if (words.serial() != s_memo_lexicon || guesser.serial() != s_memo_guesser) {
        s_word_memo.clear();
        s_memo_lexicon = words.serial();
        s_memo_guesser = guesser.serial();
    }
    return s_word_memo;
}

void hmm_activation::load(const vector<text>& tags) {
    // The class first: a failure leaves the sentence as it was.
    load_class(s_network.convert_confusion_set_to_class(tags));
}

void hmm_activation::grow(unsigned long n) {
    if (n > s_word_classes.size()) {
        s_word_classes.resize(n, 0);
        s_chosen_tags.resize(n, 0);
    }
    if (n > s_back_pointers.size())
        s_back_pointers.resize(n);
}

text hmm_activation::tag_assignment(unsigned long i) const {
    VELNOR_CHECK(i < s_sentence_size, "hmm_activation");
    return s_network.tag_name(s_chosen_tags[i]);
}

void hmm_activation::compute_maximal_path() {
    const unsigned long N = s_sentence_size;
    if (N == 0)
        return;
    // The network's tables and the sentence's columns in locals: the
    // back-pointers are bytes, and a byte stored could alias any member as
    // far as the compiler knows, which would have it reload them all.
    const hmm_network::tables net = s_network.get_tables();
    const std::uint16_t* const classes = s_word_classes.begin();
    std::int32_t* V = s_column_a;
    std::int32_t* W = s_column_b;
    std::uint8_t* const* back_pointer_columns = s_back_pointers.columns(N);

    // The previous word's class stays at hand from one position to the next.
    unsigned long n_prev = net.emission_counts[classes[0]];
    const std::uint16_t* prev_tags = net.emission_tags[classes[0]];
    {
        const std::int32_t* emit = net.emission_scores[classes[0]];
        for (unsigned long j = 0; j < n_prev; ++j)
            V[j] = add(net.initial_scores[prev_tags[j]], emit[j]);
    }

    for (unsigned long p = 1; p < N; ++p) {
        const unsigned long c = classes[p];
        const unsigned long n = net.emission_counts[c];
        const std::uint16_t* tags = net.emission_tags[c];
        const std::int32_t* emit = net.emission_scores[c];
        std::uint8_t* back_pointers = back_pointer_columns[p];
        if (n_prev == 1) {
            // Most words have a single tag: there is one way to come.
            const unsigned long u = prev_tags[0];
            const std::int32_t v = V[0];
            for (unsigned long j = 0; j < n; ++j) {
                const unsigned long t = tags[j];
                const std::int32_t best = u < net.row_lengths[t] ? add(v, net.transition_rows[t][u]) : MINF;
                W[j] = add(best, emit[j]);
                back_pointers[j] = 0;
            }
        } else {
            for (unsigned long j = 0; j < n; ++j) {
                const unsigned long t = tags[j];
                const unsigned long m = net.row_lengths[t];
                const std::int32_t* row = net.transition_rows[t];
                std::int32_t best = MINF;
                unsigned long back = 0;
                for (unsigned long k = 0; k < n_prev; ++k) {
                    const unsigned long u = prev_tags[k];
                    // Rows stop at their stated length; a tag past it cannot
                    // precede t.
                    if (u >= m)
                        break;
                    const std::int32_t s = add(V[k], row[u]);
                    if (s > best) {
                        best = s;
                        back = k;
                    }
                }
                W[j] = add(best, emit[j]);
                back_pointers[j] = static_cast<std::uint8_t>(back);
            }
        }
        std::swap(V, W);
        n_prev = n;
        prev_tags = tags;
    }

    unsigned long b = 0;
    std::int32_t best = MINF;
    for (unsigned long j = 0; j < n_prev; ++j) {
        if (V[j] > best) {
            best = V[j];
            b = j;
        }
    }

    std::uint16_t* const chosen = s_chosen_tags.begin();
    for (unsigned long p = N; p-- > 0;) {
        chosen[p] = net.emission_tags[classes[p]][b];
        if (p > 0)
            b = back_pointer_columns[p][b];
    }
}

}  // namespace velnor
