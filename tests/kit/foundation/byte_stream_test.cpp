/*
 * Tests the byte streams that hand out bytes from memory or from a file, the buffer that peeks at
 * one byte at a time over such a stream, and the arena-backed character array. Each test drains a
 * stream through read or peek_byte and checks the counts, the bytes, and the exact exception text
 * and number on failure. The file tests create real files in a scratch directory whose destructor
 * removes them, so the directory object must outlive the stream that reads from it.
 */
#include "kit/foundation/byte_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace velnor;

// A scratch directory removed with its files at the end of the test.
struct scratch_dir {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array
    // rather than a string literal.
    scratch_dir() {
        char pattern[] = "/tmp/byte_stream_test_XXXXXX";
        path = mkdtemp(pattern);
    }
    // Files are removed before the directory, because rmdir only removes an empty directory.
    ~scratch_dir() {
        for (const std::string& f : files)
            std::remove(f.c_str());
        rmdir(path.c_str());
    }
    // Writes the bytes verbatim in binary mode, records the full path so the destructor deletes
    // it, and returns that path for the stream under test.
    std::string write(const std::string& name, const std::string& bytes) {
        std::string full = path + "/" + name;
        std::FILE* f = std::fopen(full.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files.push_back(full);
        return full;
    }
    std::string path;
    std::vector<std::string> files;
};

// Calls read the given number of times with the same request size and collects each return value,
// showing where a stream shortens and then returns zero.
std::vector<unsigned long> read_counts(byte_stream_interface& s, unsigned long size, int times) {
    std::vector<unsigned long> counts;
    std::vector<char> buffer(size + 1);
    for (int i = 0; i < times; ++i)
        counts.push_back(s.read(buffer.data(), size));
    return counts;
}

TEST(ByteArrayByteStream, ReadsInPiecesThenNothing) {
    const char data[] = "0123456789";
    byte_array_byte_stream s(data, 10);
    // Ten bytes read four at a time give 4, 4, the last 2, and then 0 on every further call.
    EXPECT_EQ(read_counts(s, 4, 5), (std::vector<unsigned long>{4, 4, 2, 0, 0}));
}

TEST(ByteArrayByteStream, ResetAndEmptyReads) {
    const char first[] = "abcdef";
    const char second[] = "XYZ";
    byte_array_byte_stream s(first, 6);
    char buffer[8] = {};
    EXPECT_EQ(s.read(buffer, 0), 0u);
    EXPECT_EQ(s.read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ab");  // the empty read moved nothing
    // reset points the same stream at a new array and starts from its first byte.
    s.reset(second, 3);
    EXPECT_EQ(s.read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "XYZ");
    // A null array with length zero is an empty stream, not an error.
    byte_array_byte_stream none(nullptr, 0);
    EXPECT_EQ(none.read(buffer, 8), 0u);
}

TEST(FileByteStream, ReadsTheFile) {
    scratch_dir dir;
    std::string path = dir.write("ten", "0123456789");
    new_delete_memory_allocator heap(true);
    file_byte_stream s(heap, path.c_str());
    char buffer[4];
    EXPECT_EQ(s.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // After the first four bytes six remain: 4, then 2, then 0 at the end of the file.
    EXPECT_EQ(read_counts(s, 4, 3), (std::vector<unsigned long>{4, 2, 0}));
    // A closed stream reads as empty, and a second close must not throw.
    s.close();
    EXPECT_EQ(s.read(buffer, 4), 0u);
    s.close();
}

TEST(FileByteStream, MissingFileIsErrorThreeWithQuotedPath) {
    scratch_dir dir;
    std::string path = dir.path + "/no such file";
    try {
        file_byte_stream s(path.c_str());
        FAIL() << "no throw";
    } catch (const file_not_found& e) {
        EXPECT_EQ(e.error_number(), FILE_NOT_FOUND_ERROR);
        EXPECT_EQ(std::string(e.what()),
                  "In file_byte_stream, the file \"" + path + "\" could not be opened");
        EXPECT_EQ(std::string(e.file()), path);
    }
}

TEST(FileByteStream, ReadErrorIsNotTheEnd) {
    // A directory opens for reading but cannot be read.
    scratch_dir dir;
    file_byte_stream s(dir.path.c_str());
    char buffer[16];
    try {
        s.read(buffer, sizeof buffer);
        FAIL() << "a read error passed for the end of the file";
    } catch (const failure& e) {
        EXPECT_STREQ(e.what(), "In file_byte_stream, an error occurred while reading the file");
        EXPECT_EQ(e.error_number(), UNKNOWN_ERROR);
    }
}

TEST(ByteStreamBuffer, PeeksRefillsAndEnds) {
    const char data[] = "abcde";
    byte_array_byte_stream s(data, 5);
    suballocator arena(1024, 2.0f);
    // A two-byte buffer over five bytes forces refills before 'c' and 'e', so the loop covers the
    // refill path as well as the end.
    byte_stream_buffer b(arena, s, 2);
    std::string seen;
    EXPECT_EQ(b.peek_byte(), 'a');
    EXPECT_EQ(b.peek_byte(), 'a');  // peeking does not advance
    for (;;) {
        unsigned char c;
        try {
            c = b.peek_byte();
        } catch (const end_of_file& e) {
            EXPECT_STREQ(e.what(), "velnor::byte_stream_buffer: end of file");
            break;
        }
        seen += static_cast<char>(c);
        b.advance();
    }
    EXPECT_EQ(seen, "abcde");
    // After end_of_file both the buffered count and s_position are back to zero.
    EXPECT_EQ(b.count(), 0u);
    EXPECT_EQ(b.s_position, 0u);
    // Once ended it reads the stream again on the next peek.
    s.reset("z", 1);
    EXPECT_EQ(b.peek_byte(), 'z');
}

TEST(ByteStreamBuffer, EmptyStreamEndsAtOnce) {
    byte_array_byte_stream s(nullptr, 0);
    suballocator arena(1024, 2.0f);
    byte_stream_buffer b(arena, s, 4096);
    // An empty stream throws end_of_file on the very first peek.
    EXPECT_THROW(b.peek_byte(), end_of_file);
}

TEST(CharArray, CopiesIntoTheArenaWithinItsSize) {
    suballocator arena(1024, 2.0f);
    char_array a(arena, "utf_8");
    EXPECT_STREQ(a.ptr(), "utf_8");
    a.copy_chars("cp_12");  // capacity minus one: fits
    EXPECT_STREQ(a, "cp_12");
    try {
        // One character more than fits fails the internal assertion and leaves the previous
        // contents unchanged, as the next check shows.
        a.copy_chars("cp_125");
        FAIL() << "no throw";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (i + 1 < array_size) in resize");
    }
    EXPECT_STREQ(a.ptr(), "cp_12");
    // An empty string fits and leaves only the terminator.
    a.copy_chars("");
    EXPECT_STREQ(a.ptr(), "");
}

}  // namespace
