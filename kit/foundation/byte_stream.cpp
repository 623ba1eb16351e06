/*
 * Supplies input bytes from a file, from a caller-owned array, or through a block buffer that
 * refills from any stream, and copies strings into arena storage. A file stream opens with fopen
 * in read mode and reports a missing file as file_not_found and read errors as failure. The block
 * buffer reads capacity bytes at a time and raises end_of_file once the stream returns nothing.
 */
#include "kit/foundation/byte_stream.h"

#include <cstring>

namespace velnor {

file_byte_stream::file_byte_stream(const char* path) : file_stream(nullptr) { open(path); }

file_byte_stream::file_byte_stream(memory_allocator_interface&, const char* path) : file_stream(nullptr) {
    open(path);
}

file_byte_stream::~file_byte_stream() { close(); }

void file_byte_stream::open(const char* path) {
    // A null path becomes the empty string, which fopen fails on, so it is reported like any
    // missing file.
    if (!path)
        path = "";
    std::FILE* f = std::fopen(path, "r");
    if (!f) {
        message m(4096);
        m << "In file_byte_stream, the file \"" << path << "\" could not be opened";
        throw file_not_found(m, path);
    }
    // The old file is closed only after the new one opened, so a failed open leaves the stream
    // reading the previous file.
    close();
    file_stream = f;
}

// Bytes read before an error are handed out first; the error is raised on
// the next read, so no data is lost and no error passes for the end.
unsigned long file_byte_stream::read(void* buffer, unsigned long size) {
    if (!file_stream || size == 0)
        return 0;
    if (std::ferror(file_stream)) {
        std::clearerr(file_stream);
        throw failure("In file_byte_stream, an error occurred while reading the file");
    }
    unsigned long n = std::fread(buffer, 1, size, file_stream);
    if (n == 0 && std::ferror(file_stream)) {
        std::clearerr(file_stream);
        throw failure("In file_byte_stream, an error occurred while reading the file");
    }
    return n;
}

void file_byte_stream::close() {
    if (file_stream) {
        std::fclose(file_stream);
        file_stream = nullptr;
    }
}

byte_array_byte_stream::byte_array_byte_stream(const char* data, unsigned long size) noexcept
    : stream_data(data), stream_size(size), stream_position(0) {}

void byte_array_byte_stream::reset(const char* data, unsigned long size) noexcept {
    stream_data = data;
    stream_size = size;
    stream_position = 0;
}

unsigned long byte_array_byte_stream::read(void* buffer, unsigned long size) {
    // Example: with size 10 and position 8, a request of 5 copies 2 bytes; at position 10 or
    // beyond, nothing is copied and 0 is returned.
    unsigned long left = stream_position < stream_size ? stream_size - stream_position : 0;
    unsigned long n = size < left ? size : left;
    if (n > 0) {
        std::memcpy(buffer, stream_data + stream_position, n);
        stream_position += n;
    }
    return n;
}

byte_stream_buffer::byte_stream_buffer(suballocator& arena, byte_stream_interface& stream,
                                       unsigned long capacity)
    : s_arena(arena),
      s_stream(stream),
      s_capacity(capacity),
      s_count(0),
      s_block(static_cast<unsigned char*>(arena.allocate(capacity))),
      s_position(0) {}

unsigned char byte_stream_buffer::peek_byte() {
    if (s_position >= s_count) {
        s_count = s_stream.read(s_block, s_capacity);
        if (s_count == 0) {
            // With count and position both 0, a later peek_byte reads the stream again rather than
            // reporting a stale byte.
            s_position = 0;
            throw end_of_file("velnor::byte_stream_buffer: end of file");
        }
        s_position = 0;
    }
    return s_block[s_position];
}

char_array::char_array(suballocator& arena, const char* s)
    : s_arena(arena),
      array_size(char_ptr_utils::char_ptr_length(s) + 1),
      s_bytes(static_cast<char*>(arena.allocate(array_size))) {
    copy_chars(s);
}

void char_array::copy_chars(const char* s) {
    unsigned long length = char_ptr_utils::char_ptr_length(s);
    // An empty string skips the check and only writes the terminator into the first byte.
    if (length > 0) {
        // The check of the last byte stands for every byte before it.
        unsigned long i = length - 1;
        VELNOR_CHECK(i + 1 < array_size, "resize");
    }
    std::memcpy(s_bytes, s, length);
    s_bytes[length] = 0;
}

}  // namespace velnor
