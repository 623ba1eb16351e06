/*
 * Wraps the C and POSIX file calls of the CJK readers so that a failure throws instead of
 * returning a code. An open or map failure becomes resource_load_failure, with the path as the
 * resource name. An allocation failure becomes std::bad_alloc.
 */
#include "kit/cjk/cha_files.h"

#include "kit/foundation/failure.h"

#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velnor {

namespace {

[[noreturn]] void refuse_file(const char* what, const char* path) {
    message m(4096);
    m << what << " \"" << path << "\"";
    throw resource_load_failure(m, path);
}

}  // namespace

std::FILE* cha_fopen(const char* path, const char* mode) {
    std::FILE* f = std::fopen(path, mode);
    if (!f) {
        message m(4096);
        m << "file: " << path << " could not be opened";
        throw resource_load_failure(m, path);
    }
    return f;
}

void* cha_malloc(unsigned long size) {
    // malloc(0) may return null without failing; asking for one byte means null can only mean no
    // memory.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

long cha_mmap_file(const char* path, void** mapping) {
    *mapping = nullptr;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        refuse_file("Could not open file", path);
    struct stat st;
    // After a failure past open, the descriptor is closed first, because refuse_file throws and
    // never returns.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        refuse_file("Could not open file", path);
    }
    const long size = static_cast<long>(st.st_size);
    // mmap refuses a zero length, so an empty file maps nothing and leaves the mapping null.
    if (size > 0) {
        void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            refuse_file("Could not map file", path);
        }
        *mapping = p;
    }
    ::close(fd);
    // The mapping stays valid after its descriptor is closed.
    return size;
}

void cha_munmap_file(void* mapping, long size) {
    // The null mapping and zero size of an empty file skip munmap.
    if (mapping && size > 0)
        ::munmap(mapping, static_cast<size_t>(size));
}

}  // namespace velnor
