#ifndef ENTITIES_ENGINE_TYPES_PQ_META_DATA_H
#define ENTITIES_ENGINE_TYPES_PQ_META_DATA_H

// The document record of one find call: what group extraction learns about
// a document (its tokens, the groups the groupers marked, its sentences and
// their scores), kept for entity creation, merging, the post-processor and
// relevance ranking. Everything lives in the record's arena and goes with
// it, so the entities made from it must be converted first.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/rb_tree.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/intake/analysis_records.h"

class CvPQString;

namespace velnor {
class fillable_segment_with_offset_interface;
}

// One word of the document: its text (pooled by the record) and its input
// byte offsets.
struct pq_token {
    pq_token(const velnor::text& t, unsigned long s, unsigned long e, velnor::term::attribute_type a)
        : text(t), start(s), end(e), attribute(a) {}

    velnor::text text;
    unsigned long start;
    unsigned long end;
    velnor::term::attribute_type attribute;
};

// One group a grouper marked. Its tokens are the `token_count` entries of a
// token vector from `first_token` on (the combined-token vector once the
// group was combined with overlapping ones).
struct pq_group {
    pq_group(const velnor::text& name, unsigned long sentence_number, unsigned long s, unsigned long e,
             unsigned long first, unsigned long count)
        : category(name), kind(kind_of(name)), sentence(sentence_number), start(s), end(e), first_token(first),
          token_count(count), combined(false) {}

    // 0 for "PROP_MISC" and "PROP_DROP", 4 for a name longer than three
    // characters that begins "AA_", else 2.
    static int kind_of(const velnor::text& name);

    velnor::text category;
    int kind;
    unsigned long sentence;
    unsigned long start;  // input byte offsets
    unsigned long end;
    unsigned long first_token;
    unsigned long token_count;
    bool combined;
};

// Earlier start first; for one start the longer group, then the larger
// kind, then the category names in text order.
bool group_compare(const pq_group* a, const pq_group* b);

struct sentence_info {
    unsigned long sentence;
    unsigned long paragraph;
    unsigned long position;  // in its paragraph, 0 for the first
    bool last_in_paragraph;
};

// Which vector a recorded group goes to.
enum group_type { grouper_group_request = 0, noun_group_request = 1, wildcard_group_request = 2 };

// A group's category over a stretch of characters, to drop duplicates.
struct group_info {
    velnor::text category;
    unsigned long start;  // character offsets
    unsigned long end;
};

struct group_info_less {
    bool operator()(const group_info& a, const group_info& b) const {
        if (a.category != b.category)
            return a.category < b.category;
        if (a.start != b.start)
            return a.start < b.start;
        return a.end < b.end;
    }
};

class doc_meta_data {
public:
    doc_meta_data();
    ~doc_meta_data();

    doc_meta_data(const doc_meta_data&) = delete;
    doc_meta_data& operator=(const doc_meta_data&) = delete;

    void set_language(const char* language);
    const char* language() const noexcept { return m_language; }

    // A new token on the pooled copy of the text, appended to `tokens`. The
    // tag assignment is not used.
    void add_token(const velnor::text& t, unsigned long start, unsigned long end,
                   velnor::term::attribute_type attribute, const velnor::tag_assignment* assignment,
                   velnor::vector<pq_token*>& tokens);
    // Records a group of the segment unless the same category over the same
    // characters was recorded before in this segment. A group without tag
    // assignments covers nothing and is not recorded.
    void add_group(const velnor::group* g, unsigned long paragraph, unsigned long sentence,
                   unsigned long position_in_paragraph, group_type request,
                   const velnor::fillable_segment_with_offset_interface& segment);
    // The sentence number must be the number of scores stored so far.
    void add_sentence_score(unsigned long sentence, unsigned long paragraph, unsigned long position_in_paragraph,
                            bool last_in_paragraph, double score);
    // Sorts the groups from index first on and forgets the group keys, so
    // that the next segment may record the same keys again. The flag is
    // not used.
    void sort_groups_by_offset(unsigned long first, bool flag);

    velnor::suballocator& arena() noexcept { return m_arena; }

private:
    struct text_less {
        bool operator()(const velnor::text& a, const velnor::text& b) const { return a < b; }
    };

    velnor::text pooled_name(const velnor::text& name);
    velnor::text pooled_token_text(const velnor::text& t);

    // First, so that everything below can be made on it.
    velnor::suballocator m_arena;
    velnor::char_ptr m_language;

public:
    // The record's contents, filled by group extraction and read by the
    // later steps of the pipeline.
    unsigned long sentence_counter;   // number of the next sentence
    unsigned long paragraph_counter;  // number of the next paragraph
    velnor::vector<pq_token*> tokens;
    velnor::vector<pq_token*> combined_tokens;  // filled by group combination
    velnor::vector<pq_group*> groups;
    velnor::vector<pq_group*> noun_groups;
    velnor::vector<pq_token*> wildcard_tokens;
    velnor::vector<pq_group*> wildcard_groups;
    velnor::vector<double> sentence_scores;     // by sentence number
    velnor::vector<sentence_info> sentences;    // by sentence number

private:
    velnor::set<velnor::text, text_less> m_names;
    // Used as a set: the mapped pointers stay null.
    velnor::hash_map<velnor::text, CvPQString*> m_texts;
    velnor::set<group_info, group_info_less> m_group_keys;
};

#endif
