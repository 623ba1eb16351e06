#ifndef VELNOR_TESTS_SUPPORT_PLATFORM_MEMORY_ACCESSOR_H
#define VELNOR_TESTS_SUPPORT_PLATFORM_MEMORY_ACCESSOR_H

// An accessor over resources held in memory, which counts the streams it
// hands out and gets back, so that tests see every stream returned.

#include "kit/platform/resource_accessor.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace velnor_test {

class memory_accessor : public velnor::resource_accessor_interface {
public:
    memory_accessor() = default;
    ~memory_accessor() override;

    // The name a resource goes by: "<directory>/<language>-<variant>.<type>",
    // without the language part for a language-independent specification,
    // the language "no_language" and the directory "" standing for null.
    static std::string name_of(const velnor::resource_spec_interface& spec, const char* language,
                               const char* directory);

    void put(const std::string& name, const std::string& bytes);
    void remove(const std::string& name);

    // A missing resource raises velnor::file_not_found naming it.
    velnor::byte_stream_interface* get(const velnor::resource_spec_interface& spec,
                                       const char* language, const char* directory) override;
    void deallocate_byte_stream(velnor::byte_stream_interface* stream) override;
    const char* get_spec_identification(const velnor::resource_spec_interface& spec,
                                        const char* language, const char* directory) override;

    // Streams handed out (missing resources not counted) and handed back.
    int gets() const;
    int handed_back() const;
    // Streams handed out for one name.
    int gets_of(const std::string& name) const;

private:
    mutable std::mutex s_mutex;
    std::map<std::string, std::string> s_files;
    std::set<std::string> s_names;  // identifications stay valid for the accessor's life
    std::map<std::string, int> s_gets_by_name;
    std::set<velnor::byte_stream_interface*> s_open;
    int s_gets = 0;
    int s_handed_back = 0;
};

}  // namespace velnor_test

#endif
