#ifndef VELNOR_FOUNDATION_BYTE_STREAM_H
#define VELNOR_FOUNDATION_BYTE_STREAM_H

// Sources of input bytes: files, caller-owned arrays, and a block buffer for
// readers that look at one byte at a time.

#include "kit/foundation/failure.h"
#include "kit/foundation/suballocator.h"

#include <cstdio>

namespace velnor {

class byte_stream_interface {
public:
    // Copies up to size bytes into buffer; returns the count, 0 at the end.
    virtual unsigned long read(void* buffer, unsigned long size) = 0;
    virtual ~byte_stream_interface() {}
};

// A file opened for reading. A missing file raises file_not_found (error
// 3) with the path in double quotes; a read error of the C library raises a
// failure instead of passing for the end of the file.
class file_byte_stream : public byte_stream_interface {
public:
    explicit file_byte_stream(const char* path);
    file_byte_stream(memory_allocator_interface&, const char* path);
    ~file_byte_stream() override;

    file_byte_stream(const file_byte_stream&) = delete;
    file_byte_stream& operator=(const file_byte_stream&) = delete;

    void open(const char* path);
    unsigned long read(void* buffer, unsigned long size) override;
    void close();

private:
    std::FILE* file_stream;
};

// Reads a byte array that the caller owns and keeps alive.
class byte_array_byte_stream : public byte_stream_interface {
public:
    byte_array_byte_stream(const char* data, unsigned long size) noexcept;
    ~byte_array_byte_stream() override {}

    // Starts again over new bytes.
    void reset(const char* data, unsigned long size) noexcept;
    unsigned long read(void* buffer, unsigned long size) override;

private:
    const char* stream_data;
    unsigned long stream_size;
    unsigned long stream_position;
};

// A block buffer in front of a stream. A reader consumes a byte by calling
// peek_byte() and then advancing the position by one.
class byte_stream_buffer {
public:
    byte_stream_buffer(suballocator& arena, byte_stream_interface& stream, unsigned long capacity);
    virtual ~byte_stream_buffer() {}

    byte_stream_buffer(const byte_stream_buffer&) = delete;
    byte_stream_buffer& operator=(const byte_stream_buffer&) = delete;

    // The byte at the position, refilling the block first when it is used
    // up; throws end_of_file when the stream has no more.
    unsigned char peek_byte();
    void advance() noexcept { ++s_position; }

    unsigned long capacity() const noexcept { return s_capacity; }
    unsigned long count() const noexcept { return s_count; }

private:
    suballocator& s_arena;
    byte_stream_interface& s_stream;
    unsigned long s_capacity;
    unsigned long s_count;
    unsigned char* s_block;

public:
    unsigned long s_position;
};

// A NUL-terminated byte string held in an arena.
class char_array {
public:
    char_array(suballocator& arena, const char* s);
    ~char_array() {}

    // A string that does not fit is refused before any byte changes.
    void copy_chars(const char* s);

    const char* ptr() const noexcept { return s_bytes; }
    operator const char*() const noexcept { return s_bytes; }

private:
    suballocator& s_arena;
    unsigned long array_size;
    char* s_bytes;
};

}  // namespace velnor

#endif
