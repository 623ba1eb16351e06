#ifndef TERMKIT_PLUGIN_CUSTOM_RESOURCES_H
#define TERMKIT_PLUGIN_CUSTOM_RESOURCES_H

// The host may hand createResources a list of its own multi-word terms. It
// is served as a client dictionary of type "multiword-cd" that the "std"
// multi-word lexicon consults before the standard one.

#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "kit/platform/resource_names.h"

#include <memory>

namespace termkit {

// The standard configuration of a variant, except that its multi-word
// lexicon is the priority union of "multiword-cd" (the host's list) and
// "multiword".
class customConfiguration : public velnor::file_configuration {
public:
    explicit customConfiguration(const char* variant);
    ~customConfiguration() override;

    const velnor::lexicon_spec& multiword() const override;

private:
    velnor::lexicon_spec s_custom_multiword_lexicon;
};

// The standard accessor over the installation directory (its naming and its
// refusal of names that would leave the directory), except that a file
// type beginning with 'm' and ending in "-cd" names the host's list.
class custom_file_accessor : public velnor::resource_accessor_interface {
public:
    // Keeps its own copy of the list's path.
    custom_file_accessor(const char* installation_dir, const char* multiwordPath);
    ~custom_file_accessor() override;

    velnor::byte_stream_interface* get(const velnor::resource_spec_interface& spec, const char* language,
                                       const char* directory) override;
    void deallocate_byte_stream(velnor::byte_stream_interface* stream) override;
    // Any specification other than a file_spec raises std::bad_cast.
    const char* get_spec_identification(const velnor::resource_spec_interface& spec, const char* language,
                                        const char* directory) override;

    const char* multiword_path() const { return multiwordPath.get(); }

private:
    velnor::file_accessor s_files;
    std::unique_ptr<char[]> multiwordPath;
};

}  // namespace termkit

#endif
