#ifndef VELNOR_FOUNDATION_BSTREAM_UNICODE_BUFFER_H
#define VELNOR_FOUNDATION_BSTREAM_UNICODE_BUFFER_H

// The character source of the document generators: reads a document block
// by block from a byte stream (or a character stream), converts each block
// to normalised characters and keeps the byte offset of every character
// until the generator asks for them.

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/converter.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/text.h"

#include <memory>
#include <vector>

namespace velnor {

class unicode_character_stream_interface {
public:
    virtual unsigned long read(character* out, unsigned long count) = 0;
    virtual ~unicode_character_stream_interface() = default;
};

class unicode_character_stream_with_offset_interface : public unicode_character_stream_interface {
public:
    using unicode_character_stream_interface::read;
    // Reads up to count characters with the byte offset of each, advancing
    // `total` by the bytes read.
    virtual unsigned long read(character* out, unsigned long count, unsigned int* offsets,
                               unsigned long& total, bool flag) = 0;
    virtual void set_encoding(const char* encoding) = 0;
    virtual const char* get_encoding() = 0;
};

class bstream_unicode_buffer {
public:
    // Byte-stream form. The preview bytes (kept alive by the caller) are
    // delivered before the stream is read.
    bstream_unicode_buffer(byte_stream_interface& stream, unsigned long block_size,
                           const unsigned char* preview, unsigned long preview_count,
                           const char* encoding);
    // Character-stream form; with no stream the encoding is "utf_8".
    bstream_unicode_buffer(unicode_character_stream_with_offset_interface* chars,
                           unsigned long block_size, const char* unused = nullptr);
    bstream_unicode_buffer(unicode_character_stream_with_offset_interface& chars,
                           unsigned long block_size, const char* unused = nullptr)
        : bstream_unicode_buffer(&chars, block_size, unused) {}
    bstream_unicode_buffer(const bstream_unicode_buffer&) = delete;
    bstream_unicode_buffer& operator=(const bstream_unicode_buffer&) = delete;
    virtual ~bstream_unicode_buffer();

    // Reads and converts blocks until one yields characters; false at the
    // end of the input.
    bool refill_more();
    // The character at the position, refilling when the array is used up;
    // end_of_file at the end of the input.
    character peek_character() {
        if (position < character_count) return s_chars[position];
        return refill_and_peek();
    }

    // Writes the byte offsets of the next n characters and, after them, the
    // offset just past the last one (the next character's, or the bytes read).
    template <class Vector>
    void get_offsets(Vector& out, unsigned long n);

    void set_encoding(const char* name);
    void set_normalization_mode(const char* mode);
    void set_language(const char* language);
    void reset();

    const char* encoding() const { return s_encoding.ptr(); }
    const char* language() const { return s_language.ptr(); }
    const char* normalization_mode() const { return s_mode.ptr(); }
    unsigned long total_bytes() const { return s_total; }
    const character* characters() const { return s_chars.data(); }
    // The bytes held for offsets waiting to be handed out (memory accounting).
    unsigned long offset_bytes_held() const { return s_offsets_capacity * sizeof(unsigned int); }

    // Read and written directly by the generators: a character is consumed
    // by advancing the position after peek_character.
    unsigned long character_count = 0;
    unsigned long position = 0;

private:
    character refill_and_peek();
    // The offset of the first byte not yet delivered as a character: the
    // bytes read, less those of a character cut by the block's end.
    unsigned long offset_after_last() const {
        return s_char_stream ? s_total : s_total - s_converter.pending();
    }
    void configure_converter();
    void ensure_room(unsigned long n);
    // Room for the offsets of a block at the end of the queue (what has been
    // handed out is dropped first); the converter writes them there.
    unsigned int* offsets_tail(unsigned long room);
    void grow_offsets(unsigned long room);
    // The converter's room for a block's offsets: the queue's tail, sized
    // for a character a byte and grown when a block gives more.
    class tail_growth : public offset_growth {
    public:
        explicit tail_growth(bstream_unicode_buffer& owner) : s_owner(owner) {}
        virtual ~tail_growth() = default;
        unsigned int* reserve(unsigned long count, unsigned long& room) override;

    private:
        bstream_unicode_buffer& s_owner;
    };
    // Queues the count offsets written at the tail, moved by `base`; the
    // first handed_out count as handed out already.
    void keep_offsets(unsigned long count, unsigned long base, unsigned long handed_out);

    byte_stream_interface* s_stream = nullptr;
    unicode_character_stream_with_offset_interface* s_char_stream = nullptr;
    char_ptr s_encoding;
    char_ptr s_language;
    const unsigned char* s_preview = nullptr;
    unsigned long s_preview_count = 0;
    std::vector<unsigned char> s_block;
    unsigned long s_block_size;
    unsigned long s_byte_count = 0;
    std::vector<character> s_chars;

    unsigned long s_total = 0;
    char_ptr s_mode;
    // The offsets of the characters read and not yet handed out, block after
    // block, 4 bytes each: s_head is the next to hand out, s_last_block where
    // the current block's begin. The array only grows, so that reading
    // allocates nothing once it has held the most that ever waits.
    std::unique_ptr<unsigned int[]> s_offsets;
    unsigned long s_offsets_size = 0;
    unsigned long s_offsets_capacity = 0;
    unsigned long s_head = 0;
    unsigned long s_last_block = 0;
    // Offset of the byte the converter counts its offsets from: a converter
    // started after a change of encoding counts from its own first byte.
    unsigned long s_offset_base = 0;
    x_to_unicode_converter s_converter;
    tail_growth s_tail_growth{*this};
};

template <class Vector>
void bstream_unicode_buffer::get_offsets(Vector& out, unsigned long n) {
    out.resize(n + 1);
    const unsigned long waiting = s_offsets_size - s_head;
    // When the offsets run out, the entries left are not written.
    const unsigned long k = n < waiting ? n : waiting;
    const unsigned int* from = s_offsets.get() + s_head;
    // Through a plain pointer and in whole eights first, so that the
    // compiler widens several offsets at once.
    auto* to = &out[0];
    const unsigned long whole = k & ~7ul;
    unsigned long i = 0;
    for (; i < whole; ++i) to[i] = from[i];
    for (; i < k; ++i) to[i] = from[i];
    s_head += k;
    out[k] = s_head < s_offsets_size ? s_offsets[s_head] : offset_after_last();
}

}  // namespace velnor

#endif
