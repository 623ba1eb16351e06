#ifndef VELNOR_PLATFORM_RESOURCE_ACCESSOR_H
#define VELNOR_PLATFORM_RESOURCE_ACCESSOR_H

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/lock.h"
#include "kit/foundation/string_table.h"
#include "kit/platform/resource_names.h"

#include <memory>

namespace velnor {

// Turns a resource specification, a language and an optional directory into
// a byte stream and an identification.
class resource_accessor_interface {
public:
    // A stream over the resource's bytes, owned by the accessor until handed back.
    virtual byte_stream_interface* get(const resource_spec_interface& spec, const char* language,
                                       const char* directory) = 0;
    virtual void deallocate_byte_stream(byte_stream_interface* stream) = 0;
    // The resource's identification, owned by the accessor.
    virtual const char* get_spec_identification(const resource_spec_interface& spec,
                                                const char* language, const char* directory) = 0;
    virtual ~resource_accessor_interface() {}

protected:
    resource_accessor_interface() = default;

private:
    resource_accessor_interface(const resource_accessor_interface&) = delete;
    resource_accessor_interface& operator=(const resource_accessor_interface&) = delete;
};

// Names every resource as a file under an installation directory:
// directory, delimiter, optional sub-directory, language and '-' (unless the
// resource is language-independent), variant, '.', type word.
//
// Names that callers supply never leave the installation directory: a
// language holding a delimiter or being "..", or a sub-directory that is
// absolute or has a ".." component, is refused.
class file_accessor : public resource_accessor_interface {
public:
    explicit file_accessor(const char* install_dir);
    file_accessor(memory_allocator_interface& allocator, const char* install_dir);
    ~file_accessor() override;

    byte_stream_interface* get(const resource_spec_interface& spec, const char* language,
                               const char* directory) override;
    void deallocate_byte_stream(byte_stream_interface* stream) override;
    const char* get_spec_identification(const resource_spec_interface& spec, const char* language,
                                        const char* directory) override;

    char delimiter() const { return dir_delim; }
    const char* install_dir() const { return s_install_dir.get(); }

    // The first '\\' or '/' of dir, '/' when it has none.
    static char get_delim(const char* dir);

private:
    // A new copy of dir ending with the delimiter; an empty name is the
    // current directory.
    char* get_dir(const char* dir) const;

    string_table s_strtab;
    char dir_delim;
    std::unique_ptr<char[]> s_install_dir;
};

// The client's accessor under a lock of the platform's: at most one thread is
// inside it at a time. Its lock is the innermost lock of the platform.
class serialized_resource_accessor {
public:
    serialized_resource_accessor(resource_accessor_interface& accessor, bool threaded);
    ~serialized_resource_accessor() noexcept(false);

    byte_stream_interface* get(const resource_spec_interface& spec, const char* language,
                               const char* directory);
    void deallocate_byte_stream(byte_stream_interface* stream);
    const char* get_spec_identification(const resource_spec_interface& spec, const char* language,
                                        const char* directory);

    resource_accessor_interface& client() const { return s_accessor; }

private:
    serialized_resource_accessor(const serialized_resource_accessor&) = delete;
    serialized_resource_accessor& operator=(const serialized_resource_accessor&) = delete;

    lock s_lock;
    resource_accessor_interface& s_accessor;
};

}  // namespace velnor

#endif
