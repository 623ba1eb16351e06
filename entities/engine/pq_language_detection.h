#ifndef ENTITIES_ENGINE_PQ_LANGUAGE_DETECTION_H
#define ENTITIES_ENGINE_PQ_LANGUAGE_DETECTION_H

// Fixes the language and the encoding of a document for one finder: names
// given by the caller are mapped through the engine's language-encoding
// configuration, "auto" is detected by the kit's identifier. The identifier
// is not reentrant, so a detection holds the finder's lock throughout.

#include "entities/engine/types/cvpq_cstring.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/lock.h"
#include "kit/intake/language_identifier.h"

#include <memory>

class language_encoding_config;

class serialized_language_encoding_identifier {
public:
    serialized_language_encoding_identifier(const language_encoding_config& names,
                                            const velnor::resource_configuration_interface& configuration,
                                            velnor::platform_interface& platform);
    ~serialized_language_encoding_identifier();

    serialized_language_encoding_identifier(const serialized_language_encoding_identifier&) = delete;
    serialized_language_encoding_identifier& operator=(const serialized_language_encoding_identifier&) = delete;

    // Replaces both outputs. A language that comes out unfit for a file name
    // (a '/', '\\' or control character, "." or "..") raises PQ_Error -8
    // 'Language "x" is not supported.'.
    void detect(const char* text, unsigned long length, const char* encoding, const char* language,
                CvPQCString& encoding_out, CvPQCString& language_out);

    // The refusal above, for names that reach file names by other roads.
    static void check_language_name(const char* language);

private:
    velnor::lock m_lock;
    velnor::byte_array_byte_stream m_stream;
    const language_encoding_config& m_names;
    const velnor::resource_configuration_interface& m_configuration;
    velnor::platform_interface& m_platform;
    // Made by the first detection, so that a finder used with named
    // languages only needs no identification files.
    std::unique_ptr<velnor::language_id_generator> m_generator;
};

#endif
