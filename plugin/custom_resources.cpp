/*
 * Serves the host's own multi-word list as a resource. customConfiguration makes the variant's
 * multi-word lexicon a priority union with the "multiword-cd" file as its first operand.
 * custom_file_accessor maps any file type that begins with 'm' and ends in "-cd" to the host's
 * path, and passes every other name to the standard file_accessor over the installation directory.
 * get opens a file stream on whatever name get_spec_identification returns.
 */
#include "plugin/custom_resources.h"

#include "kit/foundation/byte_stream.h"

#include <cstring>
#include <typeinfo>

namespace termkit {

customConfiguration::customConfiguration(const char* variant)
    : velnor::file_configuration(variant),
      s_custom_multiword_lexicon(velnor::lexicon_spec::priority_union, velnor::file_spec(variant, "multiword-cd"),
                                 velnor::file_spec(variant, "multiword")) {}

customConfiguration::~customConfiguration() {}

const velnor::lexicon_spec& customConfiguration::multiword() const { return s_custom_multiword_lexicon; }

namespace {

char* copy_of(const char* s) {
    const std::size_t n = std::strlen(s);
    char* copy = new char[n + 1];
    std::memcpy(copy, s, n + 1);
    return copy;
}

bool names_host_list(const velnor::file_spec& spec) {
    const char* type = spec.type();
    const std::size_t n = std::strlen(type);
    // "multiword-cd" passes this test. An empty type fails at type[0] before strlen is used, and n
    // >= 3 keeps type + n - 3 inside the string.
    return type[0] == 'm' && n >= 3 && std::strcmp(type + n - 3, "-cd") == 0;
}

}  // namespace

custom_file_accessor::custom_file_accessor(const char* installation_dir, const char* multiwordPath)
    : s_files(installation_dir), multiwordPath(copy_of(multiwordPath)) {}

custom_file_accessor::~custom_file_accessor() {}

const char* custom_file_accessor::get_spec_identification(const velnor::resource_spec_interface& spec,
                                                          const char* language, const char* directory) {
    const velnor::file_spec& file = dynamic_cast<const velnor::file_spec&>(spec);
    if (names_host_list(file))
        return multiwordPath.get();
    return s_files.get_spec_identification(spec, language, directory);
}

velnor::byte_stream_interface* custom_file_accessor::get(const velnor::resource_spec_interface& spec,
                                                         const char* language, const char* directory) {
    return new velnor::file_byte_stream(get_spec_identification(spec, language, directory));
}

void custom_file_accessor::deallocate_byte_stream(velnor::byte_stream_interface* stream) {
    // get makes only file_byte_stream objects. A stream of any other class casts to null, and
    // deleting null does nothing.
    delete dynamic_cast<velnor::file_byte_stream*>(stream);
}

}  // namespace termkit
