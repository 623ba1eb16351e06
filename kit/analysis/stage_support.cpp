/*
 * Holds the shared stage helpers: the message texts and language lists the factories test names
 * against, the word-and-tag key and the reading of tags back out of lexicon results, the holders
 * that give pooled lexicons and tagger activations back to the platform, and the scratch arena's
 * block handling. word_tag_key and extract_tag share one layout, so a result laid out like a key
 * yields its tag. The holders clear their pointer before giving an object back, and their
 * destructors swallow what the platform throws.
 */
#include "kit/analysis/stage_support.h"

#include "kit/analysis/stage_interfaces.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lexicon.h"

#include <algorithm>
#include <new>

namespace velnor {

namespace stage_messages {

const char* const no_language_in_segmentation =
    "the word_segmentation operation requires the segment to contain at least one language setting.  "
    "Use the automatic language identifier if it is available, or use the set_language method defined "
    "in generator_interface.";
const char* const no_language_in_segment = "No language set in segment";
const char* const no_language_in_document_analysis =
    "Document analysis must contain at least one language setting";
const char* const empty_sentence = "Segment contains empty sentence(s).";

}  // namespace stage_messages

namespace stage_languages {

const char* const morphological[] = {"japanese", "simplified-chinese", "thai", "traditional-chinese", nullptr};
const char* const tagged_stemming[] = {"japanese", "simplified-chinese", "traditional-chinese", nullptr};
const char* const no_case[] = {"japanese", "simplified-chinese", "traditional-chinese", "korean", nullptr};

bool is_one_of(const char* language, const char* const* names) {
    // A null name is in no list.
    if (language == nullptr)
        return false;
    for (; *names != nullptr; ++names)
        if (char_ptr_utils::char_ptr_equal(language, *names))
            return true;
    return false;
}

}  // namespace stage_languages

const char* first_language_of(const document_analysis_interface& analysis) {
    // An analysis without a language setting is refused here rather than letting the end iterator
    // be dereferenced below.
    if (analysis.first_language_setting() == analysis.end_language_setting())
        throw assertion_failure(analysis.get_platform().get_memory_allocator(),
                                stage_messages::no_language_in_document_analysis);
    return analysis.first_language_setting()->language();
}

text word_tag_key(std::vector<character>& key, const text& word, const text& tag) {
    // Sized once and written in place: the key is made for every word a
    // stage stems.
    const unsigned long n = word.length() + tag.length() + 2;
    // The key only grows: a shorter key later reuses the storage and the returned text views just
    // its first n characters. For word "ab" and tag "Nn", n is 6.
    if (key.size() < n)
        key.resize(n);
    character* k = key.data();
    std::copy(word.characters(), word.characters() + word.length(), k);
    k += word.length();
    *k++ = character(0xFFFFFFFEu);
    std::copy(tag.characters(), tag.characters() + tag.length(), k);
    // The closing mark lands at index word length + 1 + tag length, which is n - 1: index 5 in the
    // example.
    k[tag.length()] = character(0xFFFFFFFFu);
    // The text views key's storage, so it holds only until key is next written or resized.
    return text(key.data(), n);
}

text extract_tag(const text& result) {
    const character* c = result.characters();
    const unsigned long n = result.length();
    unsigned long open = 0, close = 0;
    while (open < n && c[open].code() != 0xFFFFFFFEu)
        ++open;
    while (close < n && c[close].code() != 0xFFFFFFFFu)
        ++close;
    // Without a 0xFFFFFFFE the tag starts at the beginning. For "run", 0xFFFFFFFE, "Vb",
    // 0xFFFFFFFF: open is 3, close 6, start 4, and the tag is the 2 characters "Vb". Without a
    // 0xFFFFFFFF, close is n and the tag runs to the end.
    const unsigned long start = open < n ? open + 1 : 0;
    // start passes close only when 0xFFFFFFFF comes first; close - start would then wrap, so an
    // empty view is made instead.
    return start <= close ? text(c + start, close - start) : text(c + start, 0);
}

text main_tag(const text& tag) {
    unsigned long n = 0;
    // A tag with no '+' comes back whole.
    while (n < tag.length() && tag[n].code() != '+')
        ++n;
    return text(tag.characters(), n);
}

// ---- pooled_lexicon ----

pooled_lexicon::~pooled_lexicon() {
    try {
        release();
    } catch (...) {
    }
}

void pooled_lexicon::hold(platform_implementation& platform, lexicon& object) {
    // If giving the old lexicon back throws, the new one is not taken.
    release();
    s_platform = &platform;
    s_lexicon = &object;
}

void pooled_lexicon::release() {
    if (s_lexicon == nullptr)
        return;
    lexicon* object = s_lexicon;
    // Cleared before the platform call, so after a throwing release the destructor's release finds
    // nothing and does not give the lexicon back twice.
    s_lexicon = nullptr;
    s_platform->release_lexicon(*object);
}

// ---- pooled_resource_names ----

pooled_resource_names::pooled_resource_names(platform_implementation& platform, const resource_spec_interface& spec,
                                             const char* language, const char* directory)
    : platform(platform), spec(spec) {
    copies.keep(stored_language(language), directory, this->language, this->directory);
}

// ---- fsm_lexicon_resource ----

fsm_lexicon_resource::fsm_lexicon_resource(platform_implementation& platform, const resource_spec_interface& spec,
                                           const char* language, const char* directory)
    : s_names(platform, spec, language, directory),
      s_lexicon(platform.get_fsm_lexicon(spec, s_names.language, s_names.directory)) {}

fsm_lexicon_resource::~fsm_lexicon_resource() {
    try {
        // Given back with the same spec and the copied language and directory it was taken with.
        s_names.platform.release_fsm_lexicon(s_lexicon, s_names.spec, s_names.language, s_names.directory);
    } catch (...) {
    }
}

// ---- pooled_activation ----

pooled_activation::pooled_activation(platform_implementation& platform, const resource_spec_interface& spec,
                                     const char* language, const char* directory)
    : s_names(platform, spec, language, directory),
      s_activation(&platform.get_hmm_activation(spec, s_names.language, s_names.directory)) {}

pooled_activation::~pooled_activation() {
    try {
        release();
    } catch (...) {
    }
}

void pooled_activation::release() {
    if (s_activation == nullptr)
        return;
    hmm_activation* object = s_activation;
    // Cleared first for the same reason as in pooled_lexicon::release.
    s_activation = nullptr;
    s_names.platform.release_hmm_activation(*object, s_names.spec, s_names.language, s_names.directory);
}

// ---- scratch_arena ----

namespace {

const unsigned long first_scratch_block = 4096;
// A block this large is enough for any ordinary item; a longer one takes
// extra blocks that go back at its recycle.
const unsigned long largest_scratch_block = 256 * 1024;

}  // namespace

scratch_arena::scratch_arena()
    : s_block(arena_blocks::obtain(first_scratch_block)), s_block_size(first_scratch_block) {
    s_arena.emplace(s_block, s_block_size, 1024, 2.0f);
}

scratch_arena::~scratch_arena() {
    // The arena's own blocks go before the one it started in.
    s_arena.reset();
    arena_blocks::release(s_block, s_block_size);
}

void scratch_arena::start_afresh() {
    // The caller's first block is not counted: what is counted came from
    // the heap because the block was too small.
    const unsigned long extra = s_arena->get_bytes_allocated();
    char* bigger = nullptr;
    unsigned long size = s_block_size;
    // The block grows only after an item overflowed it, and only while it is below the limit.
    if (extra > 0 && s_block_size < largest_scratch_block) {
        // Whole powers of two: the kept blocks are of those sizes.
        size = s_block_size;
        // Doubling until the old block plus the overflow fits: a 4096 block that overflowed by
        // 5000 bytes becomes 8192, then 16384, which covers 9096.
        while (size < s_block_size + extra && size < largest_scratch_block)
            size *= 2;
        try {
            bigger = arena_blocks::obtain(size);
        } catch (const std::bad_alloc&) {
            // The old block serves on.
        }
    }
    // The arena is dropped before its block is released or reused, which also returns any heap
    // blocks it took.
    s_arena.reset();
    if (bigger) {
        arena_blocks::release(s_block, s_block_size);
        s_block = bigger;
        s_block_size = size;
    }
    // Whether or not the block grew, the new arena starts at the block's beginning, so everything
    // allocated before is gone.
    s_arena.emplace(s_block, s_block_size, 1024, 2.0f);
}

}  // namespace velnor
