/*
 * Reads a compiled name catalog through a POSIX descriptor. catalog_file keeps a logical position
 * and a size taken from fstat; seek, read, skip and read_count all compare against that size and
 * call corrupted rather than read past it. Reads go through a 1024-byte buffer, except for large
 * blocks. read_header fills the header words and brings them into host order with the nc_util
 * helpers. canonical_info splits the packed number that index_encoder decodes at the start of each
 * pool record into its fields, with the record's text following it.
 */
#include "entities/resources/name_catalog_file.h"

#include "entities/engine/types/pq_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nc_util {

bool host_is_little_endian() {
    // The first byte in memory is 0x00 on a little-endian host and 0xFF on a big-endian one.
    const std::uint32_t probe = 0xFFEEDD00u;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0x00;
}

// Reverses the four bytes, so 0x11223344 becomes 0x44332211; applying it twice restores the word.
std::uint32_t to_bigendian_integer(std::uint32_t w) {
    return ((w & 0xFF) << 24) | ((w & 0xFF00) << 8) | ((w >> 8) & 0xFF00) | (w >> 24);
}

// Words 20 and 21 are left as read.
void convert_to_big_endian(name_catalog_header& header) {
    for (int k = 0; k < 20; ++k)
        header.words[k] = to_bigendian_integer(header.words[k]);
}

}  // namespace nc_util

namespace {

// POSIX open and read, with interrupted calls resumed.
int ix_open(const char* path, int flags) {
    // Retries while the call is interrupted by a signal; any other failure returns -1 with errno
    // set.
    int fd;
    do
        fd = ::open(path, flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

long ix_read(int fd, void* buffer, unsigned long size) {
    long n;
    do
        n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

// A null path is never opened and raises the same message with an empty path.
catalog_file::catalog_file(const char* path)
    : m_path(path ? path : ""), m_descriptor(-1), m_size(0), m_position(0), m_buffer_start(0),
      m_buffer_count(0) {
    const std::string cannot_open = "cannot open file  " + m_path + "\n";
    m_descriptor = path ? ix_open(path, O_RDONLY) : -1;
    if (m_descriptor < 0)
        throw PQ_Error(cannot_open.c_str(), PQ_CATALOG_FILE_ERROR);
    struct stat status;
    // The descriptor is closed here by hand because a constructor that throws does not run the
    // destructor. A directory or a device opens but is refused here.
    if (::fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(m_descriptor);
        throw PQ_Error(cannot_open.c_str(), PQ_CATALOG_FILE_ERROR);
    }
    m_size = static_cast<std::uint64_t>(status.st_size);
}

catalog_file::~catalog_file() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void catalog_file::corrupted() const {
    const std::string message =
        "Corrupted Name Catalog File: \"" + m_path + "\" is not a valid name catalog file.\n";
    throw PQ_Error(message.c_str(), PQ_CATALOG_FILE_ERROR);
}

// Only the logical position moves; fill or read sets the descriptor's offset when bytes are
// needed. An offset equal to the size is allowed and leaves nothing to read.
void catalog_file::seek(std::uint64_t offset) {
    if (offset > m_size)
        corrupted();
    m_position = offset;
}

// Refills the buffer at the position; a short read of a file whose size
// said more is refused like any other damage.
void catalog_file::fill() {
    if (::lseek(m_descriptor, static_cast<off_t>(m_position), SEEK_SET) < 0)
        corrupted();
    // At most what is left of the file is read, so the buffer never holds bytes past m_size. With
    // nothing left, want is 0 and the call is refused.
    const unsigned long want =
        static_cast<unsigned long>(remaining() < sizeof m_buffer ? remaining() : sizeof m_buffer);
    const long got = want > 0 ? ix_read(m_descriptor, m_buffer, want) : 0;
    if (got <= 0)
        corrupted();
    m_buffer_start = m_position;
    m_buffer_count = static_cast<unsigned long>(got);
}

// n is checked against the whole remainder first, so neither path below can run past the file.
// Example: at position 1000 with bytes 0-1023 buffered, a read of 50 takes 24 bytes from the
// buffer, fill reloads at 1024, and the other 26 follow.
void catalog_file::read(void* buffer, std::uint64_t n) {
    if (n > remaining())
        corrupted();
    unsigned char* out = static_cast<unsigned char*>(buffer);
    // A block larger than the buffer (pool, maps) is read in place.
    if (n >= sizeof m_buffer && (m_position < m_buffer_start || m_position >= m_buffer_start + m_buffer_count)) {
        if (::lseek(m_descriptor, static_cast<off_t>(m_position), SEEK_SET) < 0)
            corrupted();
        // A read may return fewer bytes than asked, so the loop goes on until n is used up. The
        // buffer is left untouched and stays valid for its own range.
        while (n > 0) {
            const long got = ix_read(m_descriptor, out, static_cast<unsigned long>(n));
            if (got <= 0)
                corrupted();
            out += got;
            n -= static_cast<std::uint64_t>(got);
            m_position += static_cast<std::uint64_t>(got);
        }
        return;
    }
    while (n > 0) {
        if (m_position < m_buffer_start || m_position >= m_buffer_start + m_buffer_count)
            fill();
        const std::uint64_t at = m_position - m_buffer_start;
        std::uint64_t take = m_buffer_count - at;
        if (take > n)
            take = n;
        std::memcpy(out, m_buffer + at, static_cast<std::size_t>(take));
        out += take;
        n -= take;
        m_position += take;
    }
}

// Moves the position only; nothing is read.
void catalog_file::skip(std::uint64_t n) {
    if (n > remaining())
        corrupted();
    m_position += n;
}

unsigned char catalog_file::read_byte() {
    unsigned char b;
    read(&b, 1);
    return b;
}

// Bytes 00 00 01 02 give 258 whatever the host's byte order.
std::uint32_t catalog_file::read_big_endian_integer() {
    unsigned char b[4];
    read(b, 4);
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}

// Example: with 100 bytes left and item_size 8, counts up to 12 pass and 13 is refused. An
// item_size of 0 skips the check.
std::uint32_t catalog_file::read_count(std::uint64_t item_size) {
    const std::uint32_t n = read_big_endian_integer();
    if (item_size > 0 && n > remaining() / item_size)
        corrupted();
    return n;
}

// Reads 22 words, 88 bytes; read refuses a file shorter than that.
void catalog_file::read_header(name_catalog_header& header) {
    seek(0);
    read(header.words, sizeof header.words);
    // The words arrive in file order (big-endian); the last two are unused.
    if (nc_util::host_is_little_endian())
        nc_util::convert_to_big_endian(header);
}

// Example: C3 A9 gives length 2 and (0x03 << 6) | 0x29 = 0xE9. A lead byte of 0x80-0xBF, 0xFE or
// 0xFF gives length 0 and value 0.
std::uint32_t index_encoder::decode(const unsigned char* b, unsigned int& length) {
    const std::uint32_t b0 = b[0];
    auto c = [b](int k) { return static_cast<std::uint32_t>(b[k] & 0x3F); };
    if (b0 < 0x80) {
        length = 1;
        return b0;
    }
    if (b0 >= 0xC0 && b0 <= 0xDF) {
        length = 2;
        return (b0 & 0x1F) << 6 | c(1);
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        return (b0 & 0x0F) << 12 | c(1) << 6 | c(2);
    }
    if (b0 >= 0xF0 && b0 <= 0xF7) {
        length = 4;
        return (b0 & 0x07) << 18 | c(1) << 12 | c(2) << 6 | c(3);
    }
    if (b0 >= 0xF8 && b0 <= 0xFB) {
        length = 5;
        return (b0 & 0x03) << 24 | c(1) << 18 | c(2) << 12 | c(3) << 6 | c(4);
    }
    if (b0 >= 0xFC && b0 <= 0xFD) {
        length = 6;
        return (b0 & 0x01) << 31 | c(1) << 24 | c(2) << 18 | c(3) << 12 | c(4) << 6 | c(5);
    }
    length = 0;
    return 0;
}

// Bit 0 is the query-only flag, bits 1-15 hold the category index and the bits from 16 up hold the
// type index; the text starts right after the number. Example: 0x00030005 gives query_only true,
// category 2 and type 3.
canonical_info::canonical_info(const unsigned char* record) {
    unsigned int length = 0;
    value = index_encoder::decode(record, length);
    query_only = extract_query_info(value);
    category_index = extract_category_index(value);
    type_index = extract_type_index(value);
    text = reinterpret_cast<const char*>(record + length);
}
