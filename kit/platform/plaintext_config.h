#ifndef VELNOR_PLATFORM_PLAINTEXT_CONFIG_H
#define VELNOR_PLATFORM_PLAINTEXT_CONFIG_H

// The settings with which the plain-text generator cuts a document into
// segments, read from the "plaintext-config" file.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/rb_tree.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

namespace velnor {

// A configuration reads the markup records of the segments that intake's
// strict reader makes of its file (kit/intake/segment.h); its code lives
// in kit/intake beside them, and the platform only caches it.
class markup;
class segment_interface;

class memory_allocator_interface;

class plaintext_config : public cache_element_interface {
public:
    typedef sequence_const_iterator<markup> iterator;  // markup_element_list::const_iterator

    struct text_cmp {
        bool operator()(const text& a, const text& b) const { return a < b; }
    };
    typedef set<text, text_cmp> text_set;

    // The allocator is accepted and not used.
    plaintext_config(memory_allocator_interface& allocator, const char* identification);
    ~plaintext_config() override;

    plaintext_config(const plaintext_config&) = delete;
    plaintext_config& operator=(const plaintext_config&) = delete;

    unsigned int get_maximum_segment_size() const { return c_maximum_segment_size; }
    // 0 means that segments are not limited by a count of paragraphs.
    unsigned int get_paragraphs_in_segment() const { return c_paragraphs_in_segment; }
    const text_set& uncapitalized_title_words() const { return c_uncapitalized_title_words; }
    const char* identification() const { return c_identification.ptr(); }

    void read_config_file(const segment_interface& segment);
    // Unlike the document-analysis configurations, comments are not allowed
    // among the items.
    void read_list(iterator element);
    void read_item(iterator item);
    bool compare(const text& name, const char* keyword) const;

private:
    suballocator c_sub;
    int c_state;
    unsigned int c_maximum_segment_size;
    unsigned int c_paragraphs_in_segment;
    text_set c_uncapitalized_title_words;
    char_ptr c_identification;
};

}  // namespace velnor

#endif
