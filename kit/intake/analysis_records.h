#ifndef VELNOR_INTAKE_ANALYSIS_RECORDS_H
#define VELNOR_INTAKE_ANALYSIS_RECORDS_H

// The records through which the analysis stages describe a segment. They
// live in the arena of the stage that made them and are handed out as const
// pointers; nothing here allocates and nothing is virtual.
//
// Runs are given by a first and an end pointer. The end is the node after
// the last member, or null when the run reaches the end of the chain.

#include "kit/foundation/text.h"

#include <cstdint>

namespace velnor {

// A node of a lattice: `next` leads to the following node, `alternative` to
// another reading of the same stretch.
template <class T>
class tree_member {
public:
    tree_member() : s_next(nullptr), s_alternative(nullptr) {}

    const T* next() const { return s_next; }
    const T* next() { return s_next; }
    void set_next(const T* p) { s_next = p; }

    const T* alternative() const { return s_alternative; }
    const T* alternative() { return s_alternative; }
    void set_alternative(const T* p) { s_alternative = p; }

private:
    const T* s_next;
    const T* s_alternative;
};

class term : public tree_member<term> {
public:
    enum attribute_type : std::uint32_t {
        unknown = 0,
        punctuation = 1,
        alphabetic = 2,
        abbreviation = 4
    };

    term(const character* characters, unsigned long count, attribute_type attribute,
         unsigned long start, unsigned long end, const term* original, int number)
        : s_name(characters, count),
          s_original(original),
          s_start_char(start),
          s_end_char(end),
          s_attribute(attribute),
          s_num(number) {}

    const text& name() const { return s_name; }
    bool is_punctuation() const { return (s_attribute & punctuation) != 0; }
    bool is_alphabetic() const { return (s_attribute & alphabetic) != 0; }
    bool is_abbreviation() const { return (s_attribute & abbreviation) != 0; }
    bool is_unknown() const { return s_attribute == unknown; }
    attribute_type attribute() const { return s_attribute; }

    unsigned long start_char_offset() const { return s_start_char; }
    unsigned long end_char_offset() const { return s_end_char; }
    void set_start_char_offset(unsigned long offset) { s_start_char = offset; }
    void set_end_char_offset(unsigned long offset) { s_end_char = offset; }

    const term* corresponding_term() const { return s_original; }
    int number() const { return s_num; }

private:
    text s_name;
    const term* s_original;
    unsigned long s_start_char;
    unsigned long s_end_char;
    attribute_type s_attribute;
    std::int32_t s_num;
};

class sentence : public tree_member<sentence> {
public:
    // Offsets derived from the terms: the first term's start, and the end of
    // the last member (the term before `end`, or the last term of the chain
    // when `end` is null).
    sentence(const term* first, const term* end, bool heading, bool query, int number)
        : s_first_token(first),
          s_end_token(end),
          s_head(heading),
          s_query(query),
          s_num(number),
          s_start_char_offset(0),
          s_end_char_offset(0) {
        if (first) {
            s_start_char_offset = first->start_char_offset();
            const term* last = first;
            while (last->next() != nullptr && last->next() != end)
                last = last->next();
            s_end_char_offset = last->end_char_offset();
        }
    }

    sentence(const term* first, const term* end, bool heading, bool query, int number,
             unsigned long start, unsigned long end_offset)
        : s_first_token(first),
          s_end_token(end),
          s_head(heading),
          s_query(query),
          s_num(number),
          s_start_char_offset(start),
          s_end_char_offset(end_offset) {}

    bool heading() const { return s_head; }
    void set_heading(bool h) { s_head = h; }
    bool query() const { return s_query; }
    void set_query(bool q) { s_query = q; }
    int number() const { return s_num; }
    const term* first_token() const { return s_first_token; }
    const term* end_token() const { return s_end_token; }
    unsigned long start_char_offset() const { return s_start_char_offset; }
    unsigned long end_char_offset() const { return s_end_char_offset; }

private:
    const term* s_first_token;
    const term* s_end_token;
    bool s_head;
    bool s_query;
    std::int32_t s_num;
    unsigned long s_start_char_offset;
    unsigned long s_end_char_offset;
};

class paragraph {
public:
    paragraph(const sentence* first, const sentence* end, int number)
        : s_first(first), s_end(end), s_num(number) {}

    const sentence* first_sentence() const { return s_first; }
    const sentence* end_sentence() const { return s_end; }
    int number() const { return s_num; }

private:
    const sentence* s_first;
    const sentence* s_end;
    std::int32_t s_num;
};

// One tag of one term. `next` leads to the first assignment of the following
// term, `alternative` to the next tag of the same term.
class tag_assignment : public tree_member<tag_assignment> {
public:
    tag_assignment(const text& tag, const term* t, int number)
        : s_name(tag), s_term(t), s_num(number) {}

    const text& name() const { return s_name; }
    const term* corresponding_term() const { return s_term; }
    int number() const { return s_num; }

private:
    text s_name;
    const term* s_term;
    std::int32_t s_num;
};

// A named run of tag assignments with its next sibling and first sub-group.
class group {
public:
    group(const text& name, const tag_assignment* first, const tag_assignment* end, int number)
        : s_type(name), s_first(first), s_end(end), s_next(nullptr), s_subgroup(nullptr),
          s_num(number) {}

    const text& name() const { return s_type; }
    const tag_assignment* first_tag_assignment() const { return s_first; }
    const tag_assignment* end_tag_assignment() const { return s_end; }
    const group* next() const { return s_next; }
    const group* subgroup() const { return s_subgroup; }
    int number() const { return s_num; }
    void set_next(const group* g) { s_next = g; }
    void set_subgroup(const group* g) { s_subgroup = g; }

private:
    text s_type;
    const tag_assignment* s_first;
    const tag_assignment* s_end;
    const group* s_next;
    const group* s_subgroup;
    std::int32_t s_num;
};

}  // namespace velnor

#endif
