/*
 * Maps a resource specification, a language and an optional sub-directory to a file path under the
 * installation directory, refusing names that would leave it, and opens a file_byte_stream on that
 * path. file_accessor builds the path in get_spec_identification, which get then opens.
 * serialized_resource_accessor wraps any client accessor and holds its lock across each forwarded
 * call, so calls from several threads reach the client one at a time.
 */
#include "kit/platform/resource_accessor.h"

#include "kit/foundation/failure.h"

#include <cstring>
#include <string>
#include <typeinfo>

namespace velnor {

namespace {

bool is_delimiter(char c) { return c == '/' || c == '\\'; }

// A language becomes one part of a file name, never a path.
void check_language(const char* language) {
    // Only the exact name ".." is refused outright; "..en" passes, since without a delimiter it
    // stays one part of a file name.
    bool safe = std::strcmp(language, "..") != 0;
    for (const char* p = language; safe && *p; ++p)
        safe = !is_delimiter(*p);
    if (!safe) {
        message m(4096);
        m << "Language code \"" << language << "\" is not supported.";
        throw language_not_supported(m, language);
    }
}

// A sub-directory stays below the installation directory: it is relative and
// none of its components climbs out.
void check_directory(const char* directory) {
    // Called only with a non-empty directory, so directory[1] is inside the string. Refuses a
    // leading delimiter and a drive prefix such as "C:" or "c:"; the OR with 0x20 folds ASCII
    // upper case to lower.
    bool safe = !is_delimiter(directory[0]) &&
                !(((directory[0] | 0x20) >= 'a' && (directory[0] | 0x20) <= 'z') &&
                  directory[1] == ':');
    // Walks the components between delimiters: in "data/../x" the second component is exactly ".."
    // and the directory is refused, while "..x" or "a.." pass.
    for (const char* p = directory; safe && *p;) {
        const char* q = p;
        while (*q && !is_delimiter(*q))
            ++q;
        safe = !(q - p == 2 && p[0] == '.' && p[1] == '.');
        // Steps past the delimiter, or stays on the terminating NUL so the loop ends.
        p = *q ? q + 1 : q;
    }
    if (!safe) {
        message m(4096);
        m << "Resource directory \"" << directory << "\" is outside the installation directory";
        throw resource_absent(m, directory);
    }
}

}  // namespace

// ---- file_accessor ----

file_accessor::file_accessor(const char* install_dir) : dir_delim(get_delim(install_dir)) {
    // get_dir reads dir_delim, which the initializer list has already set when this body runs.
    s_install_dir.reset(get_dir(install_dir));
}

// The allocator is not used.
file_accessor::file_accessor(memory_allocator_interface&, const char* install_dir)
    : file_accessor(install_dir) {}

file_accessor::~file_accessor() {}

// A null dir also gives '/'. For example, "C:\\kit\\data" gives '\\'.
char file_accessor::get_delim(const char* dir) {
    for (const char* p = dir; p && *p; ++p) {
        if (is_delimiter(*p))
            return *p;
    }
    return '/';
}

char* file_accessor::get_dir(const char* dir) const {
    // For example, "/opt/kit" becomes "/opt/kit/", and a null or empty name with the default '/'
    // becomes "./". The new[] array goes to the caller, here s_install_dir.
    std::string path = (dir && *dir) ? dir : ".";
    if (path.back() != dir_delim)
        path += dir_delim;
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

const char* file_accessor::get_spec_identification(const resource_spec_interface& spec,
                                                   const char* language, const char* directory) {
    // dynamic_cast to a reference throws std::bad_cast for any spec that is not a file_spec.
    const file_spec& f = dynamic_cast<const file_spec&>(spec);
    std::string path = s_install_dir.get();
    if (directory && *directory) {
        check_directory(directory);
        path += directory;
        if (path.back() != dir_delim)
            path += dir_delim;
    }
    // For example, install "/opt/kit/", directory "sub", stored language "en", variant "std" and
    // type "stemmer" give "/opt/kit/sub/en-std.stemmer". A language-independent spec drops the
    // "en-".
    if (!f.ignore_language()) {
        const char* name = stored_language(language);
        check_language(name);
        path += name;
        path += '-';
    }
    path += f.variant();
    path += '.';
    path += f.type();
    // The returned text lives in s_strtab, so it stays valid after this local string is gone.
    return s_strtab.intern(path.c_str());
}

byte_stream_interface* file_accessor::get(const resource_spec_interface& spec,
                                          const char* language, const char* directory) {
    const char* path = get_spec_identification(spec, language, directory);
    return new file_byte_stream(path);
}

void file_accessor::deallocate_byte_stream(byte_stream_interface* stream) {
    // A stream of any other class casts to null and is not deleted.
    delete dynamic_cast<file_byte_stream*>(stream);
}

// ---- serialized_resource_accessor ----

serialized_resource_accessor::serialized_resource_accessor(resource_accessor_interface& accessor,
                                                           bool threaded)
    : s_lock(threaded), s_accessor(accessor) {}

serialized_resource_accessor::~serialized_resource_accessor() noexcept(false) {}

byte_stream_interface* serialized_resource_accessor::get(const resource_spec_interface& spec,
                                                         const char* language,
                                                         const char* directory) {
    // Holds s_lock for the whole client call.
    lock_acquisition guard(s_lock);
    return s_accessor.get(spec, language, directory);
}

void serialized_resource_accessor::deallocate_byte_stream(byte_stream_interface* stream) {
    lock_acquisition guard(s_lock);
    s_accessor.deallocate_byte_stream(stream);
}

const char* serialized_resource_accessor::get_spec_identification(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    lock_acquisition guard(s_lock);
    return s_accessor.get_spec_identification(spec, language, directory);
}

}  // namespace velnor
