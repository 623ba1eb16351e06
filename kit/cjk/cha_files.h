#ifndef VELNOR_CJK_CHA_FILES_H
#define VELNOR_CJK_CHA_FILES_H

// The file functions of the CJK table readers and the PAT dictionary.

#include <cstdio>
#include <memory>

namespace velnor {

// fopen; resource_load_failure "file: <path> could not be opened" (the path
// as resource name) when it fails.
std::FILE* cha_fopen(const char* path, const char* mode);

// A stream opened by cha_fopen, closed on every path.
struct cha_file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using cha_file = std::unique_ptr<std::FILE, cha_file_closer>;

// malloc; std::bad_alloc when no memory is left.
void* cha_malloc(unsigned long size);

// Maps the whole file read-only and shared and returns its size; the mapping
// goes to *mapping (null for an empty file, which maps nothing).
// resource_load_failure "Could not open file \"<path>\"" when the file
// cannot be opened or measured, "Could not map file \"<path>\"" when it
// cannot be mapped.
long cha_mmap_file(const char* path, void** mapping);

// Undoes cha_mmap_file; a null mapping is nothing to undo.
void cha_munmap_file(void* mapping, long size);

}  // namespace velnor

#endif
