#include "kit/foundation/bstream_unicode_buffer.h"

#include "kit/foundation/failure.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace velnor {

namespace {

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const char* encoding_of(unicode_character_stream_with_offset_interface* chars) {
    const char* name = chars ? chars->get_encoding() : nullptr;
    return name ? name : "utf_8";
}

}  // namespace

bstream_unicode_buffer::bstream_unicode_buffer(byte_stream_interface& stream,
                                               unsigned long block_size,
                                               const unsigned char* preview,
                                               unsigned long preview_count, const char* encoding)
    : s_stream(&stream),
      s_encoding(encoding ? encoding : ""),
      s_language("english"),
      s_preview(preview_count ? preview : nullptr),
      s_preview_count(preview ? preview_count : 0),
      s_block(block_size ? block_size : 1),
      s_block_size(block_size ? block_size : 1),
      s_chars(2 * s_block_size),
      s_mode("NFD"),
      s_converter(s_encoding.ptr()) {}

bstream_unicode_buffer::bstream_unicode_buffer(unicode_character_stream_with_offset_interface* chars,
                                               unsigned long block_size, const char*)
    : s_char_stream(chars),
      s_encoding(encoding_of(chars)),
      s_language("english"),
      s_block_size(block_size ? block_size : 1),
      s_chars(s_block_size),
      s_mode("NFD"),
      s_converter(s_encoding.ptr()) {}

bstream_unicode_buffer::~bstream_unicode_buffer() {}

// Characters can outnumber the bytes they come from (a decomposed Greek
// letter is three characters): the array takes what the converter may write.
void bstream_unicode_buffer::ensure_room(unsigned long n) {
    if (s_chars.size() < n) s_chars.resize(n);
}


void bstream_unicode_buffer::configure_converter() {
    s_converter.set_normalization_mode(s_mode.ptr());
    const char* language = s_language.ptr();
    if (same(language, "japanese") || same(language, "simplified-chinese") ||
        same(language, "traditional-chinese"))
        s_converter.set_normalization_mode("NFKC");
    else if (same(language, "thai"))
        s_converter.set_normalization_mode("NFC");
    s_converter.set_language(language);
}

// The converter writes each block's offsets straight into the queue; they
// wait there, 4 bytes a character, until they are asked for.
unsigned int* bstream_unicode_buffer::offsets_tail(unsigned long room) {
    if (s_head == s_offsets_size) {
        s_offsets_size = 0;
        s_head = 0;
        s_last_block = 0;
    } else if (s_head > 0 && s_head >= s_offsets_size / 2) {
        std::memmove(s_offsets.get(), s_offsets.get() + s_head, (s_offsets_size - s_head) * sizeof(unsigned int));
        s_offsets_size -= s_head;
        s_last_block = s_last_block > s_head ? s_last_block - s_head : 0;
        s_head = 0;
    }
    if (s_offsets_capacity - s_offsets_size < room) grow_offsets(room);
    return s_offsets.get() + s_offsets_size;
}

// Room for `room` offsets behind those waiting. What lies beyond them (a
// block's offsets being written) moves along.
void bstream_unicode_buffer::grow_offsets(unsigned long room) {
    // Doubled only while offsets wait, so that an empty queue is sized for
    // one block and not twice that.
    unsigned long capacity = s_offsets_size ? std::max(2 * s_offsets_capacity, s_offsets_size + room) : room;
    std::unique_ptr<unsigned int[]> grown(new unsigned int[capacity]());
    if (s_offsets_capacity) std::memcpy(grown.get(), s_offsets.get(), s_offsets_capacity * sizeof(unsigned int));
    s_offsets = std::move(grown);
    s_offsets_capacity = capacity;
}

// A block that gives more characters than it has bytes (decomposed
// letters) asks for a little more, rarely: the room is kept for later blocks.
unsigned int* bstream_unicode_buffer::tail_growth::reserve(unsigned long count, unsigned long& room) {
    bstream_unicode_buffer& b = s_owner;
    if (b.s_offsets_capacity - b.s_offsets_size < count) b.grow_offsets(count + count / 32 + 64);
    room = b.s_offsets_capacity - b.s_offsets_size;
    return b.s_offsets.get() + b.s_offsets_size;
}

void bstream_unicode_buffer::keep_offsets(unsigned long count, unsigned long base, unsigned long handed_out) {
    unsigned int* block = s_offsets.get() + s_offsets_size;
    if (base)
        for (unsigned long i = 0; i < count; ++i) block[i] = static_cast<unsigned int>(block[i] + base);
    s_last_block = s_offsets_size;
    s_offsets_size += count;
    if (s_head == s_last_block) s_head += handed_out;
}

bool bstream_unicode_buffer::refill_more() {
    if (s_char_stream) {
        character_count = s_char_stream->read(s_chars.data(), s_block_size, offsets_tail(s_block_size), s_total,
                                              false);
        if (character_count == 0) return false;
        keep_offsets(character_count, 0, 0);
        return true;
    }
    if (!s_stream) {
        character_count = 0;
        return false;
    }
    // A block may yield nothing (only a byte-order mark, or the start of a
    // character cut by the block's end); that is not the end of the input.
    for (;;) {
        if (s_preview_count > 0) {
            // Preview bytes longer than a block come in block-sized pieces.
            s_byte_count = std::min(s_preview_count, s_block_size);
            std::memcpy(s_block.data(), s_preview, s_byte_count);
            s_preview += s_byte_count;
            s_preview_count -= s_byte_count;
            if (s_preview_count == 0) s_preview = nullptr;
        } else {
            s_byte_count = s_stream->read(s_block.data(), s_block_size);
        }
        s_total += s_byte_count;
        if (s_byte_count == 0) {
            // The end of the input: a character it cut comes out as U+FFFD.
            ensure_room(1);
            unsigned long count = s_converter.flush(s_chars.data(), offsets_tail(1));
            if (count == 0) break;
            character_count = count;
            keep_offsets(count, s_offset_base, 0);
            return true;
        }
        ensure_room(s_converter.unicode_string_size(s_byte_count));
        configure_converter();
        // The queue is sized for a character a byte; the converter asks for
        // more when the block gives more.
        offsets_tail(s_byte_count);
        unsigned long count = s_converter.convert_block(s_block.data(), s_byte_count, s_chars.data(), s_tail_growth);
        if (count > 0) {
            character_count = count;
            keep_offsets(count, s_offset_base, 0);
            return true;
        }
    }
    character_count = 0;
    return false;
}

character bstream_unicode_buffer::refill_and_peek() {
    if (!refill_more()) {
        s_preview = nullptr;
        s_preview_count = 0;
        character_count = 0;
        position = 0;
        throw end_of_file("velnor::bstream_unicode_buffer: end of input stream");
    }
    position = 0;
    return s_chars[position];
}

void bstream_unicode_buffer::set_normalization_mode(const char* mode) {
    const char* name = mode ? mode : "NFD";
    if (!(s_mode == name)) s_mode = char_ptr(name);
}

void bstream_unicode_buffer::set_language(const char* language) {
    s_language = char_ptr(language ? language : "");
}

void bstream_unicode_buffer::set_encoding(const char* name) {
    if (!name) throw encoding_not_supported("Please specify a non-NULL encoding!", "NULL");
    if (same(name, s_encoding.ptr())) return;

    if (position >= character_count) {
        s_encoding = char_ptr(name);
        s_converter.set_encoding(s_encoding.ptr());
        // The fresh converter counts from the next byte to be read.
        s_offset_base = s_total;
        if (s_char_stream) {
            s_char_stream->set_encoding(s_encoding.ptr());
            character_count = s_char_stream->read(nullptr, 0, nullptr, s_total, true);
        }
        return;
    }

    // The current block is converted again in the new encoding: its offsets
    // leave the queue, and as many of the new ones as had been handed out
    // count as handed out.
    unsigned long handed_out = 0;
    if (s_last_block < s_offsets_size && s_head < s_offsets_size) {
        handed_out = s_head > s_last_block ? s_head - s_last_block : 0;
        s_offsets_size = s_last_block;
        if (s_head > s_last_block) s_head = s_last_block;
    }
    character_count = 0;
    s_encoding = char_ptr(name);
    s_converter.set_encoding(s_encoding.ptr());
    if (s_char_stream) s_char_stream->set_encoding(s_encoding.ptr());

    ensure_room(std::max(s_converter.unicode_string_size(s_block_size), s_block_size));
    unsigned long count = 0;
    unsigned long base = 0;
    if (s_char_stream) {
        count = s_char_stream->read(s_chars.data(), s_block_size, offsets_tail(s_block_size), s_total, true);
    } else {
        // The fresh converter counts from the first byte of this block.
        s_offset_base = s_total - s_byte_count;
        base = s_offset_base;
        configure_converter();
        offsets_tail(std::max(s_byte_count, 1ul));
        count = s_converter.convert_block(s_block.data(), s_byte_count, s_chars.data(), s_tail_growth);
    }
    character_count = count;
    if (position > character_count) position = character_count;
    if (count > 0) keep_offsets(count, base, std::min(handed_out, count));
}

void bstream_unicode_buffer::reset() {
    s_preview = nullptr;
    s_preview_count = 0;
    character_count = 0;
    s_total = 0;
    s_byte_count = 0;
    position = 0;
    s_offset_base = 0;
    s_converter.reset();
    s_offsets_size = 0;
    s_head = 0;
    s_last_block = 0;
}

}  // namespace velnor
