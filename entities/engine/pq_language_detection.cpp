/*
 * Fixes the language and encoding of one document for the finder. Names given by the caller are
 * mapped through the language-encoding configuration, and an "auto" on either side sends the text
 * through the kit's identifier. Empty text takes a short path that needs neither the lock nor the
 * identifier. Otherwise the shared byte stream and the identifier are reset and read entirely
 * under m_lock. Every path ends by passing the chosen language through check_language_name.
 */
#include "entities/engine/pq_language_detection.h"

#include "entities/engine/types/pq_error.h"
#include "entities/resources/language_encoding_config.h"

#include <cstring>
#include <string>

namespace {

// A null name does not count as "auto", so it takes the mapping path.
bool is_auto(const char* name) { return name != nullptr && std::strcmp(name, "auto") == 0; }

}  // namespace

serialized_language_encoding_identifier::serialized_language_encoding_identifier(
    const language_encoding_config& names, const velnor::resource_configuration_interface& configuration,
    velnor::platform_interface& platform)
    : m_lock(true), m_stream(nullptr, 0), m_names(names), m_configuration(configuration), m_platform(platform) {}

serialized_language_encoding_identifier::~serialized_language_encoding_identifier() {}

// Fails on null, on exactly "." or "..", and on any '/', '\\', byte below 0x20 or 0x7F. Bytes of
// 0x80 and above pass, so UTF-8 names are accepted. An empty name passes because the loop never
// runs. For example "en/x" fails at the '/'.
void serialized_language_encoding_identifier::check_language_name(const char* language) {
    // Language names become parts of resource file names.
    bool fit = language != nullptr && std::strcmp(language, ".") != 0 && std::strcmp(language, "..") != 0;
    for (const char* p = language; fit && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            fit = false;
    }
    if (!fit) {
        // A null name is shown as NULL, so the message can always be built.
        const std::string message =
            std::string("Language \"") + (language ? language : "NULL") + "\" is not supported.";
        throw PQ_Error(message.c_str(), PQ_INVALID_ARGUMENT_ERROR);
    }
}

void serialized_language_encoding_identifier::detect(const char* text, unsigned long length, const char* encoding,
                                                     const char* language, CvPQCString& encoding_out,
                                                     CvPQCString& language_out) {
    // With no text there is nothing to identify. The encoding becomes cp_1252, and the language
    // becomes english when it is null, empty or "auto"; otherwise the mapped name is used.
    if (length == 0) {
        encoding_out = CvPQCString("cp_1252");
        language_out = CvPQCString(language == nullptr || *language == '\0' || is_auto(language)
                                       ? "english"
                                       : m_names.map_language(language));
        check_language_name(language_out.c_str());
        return;
    }
    // Scoped: a name the configuration refuses leaves the lock free.
    velnor::lock_acquisition held(m_lock);
    // The stream now points at the caller's text, which must stay alive until the detection below
    // has finished reading it.
    m_stream.reset(text, length);
    if (!is_auto(language) && !is_auto(encoding)) {
        language_out = CvPQCString(m_names.map_language(language));
        encoding_out = CvPQCString(m_names.map_encoding(encoding));
    } else {
        // The identifier is built on first need from the configuration, the platform and the
        // stream member.
        if (!m_generator)
            m_generator.reset(new velnor::language_id_generator(m_configuration, m_platform, m_stream, false));
        // Clears what the previous document left behind before any constraint below is set.
        m_generator->reset();
        // A named language leaves only the encoding to detect, and a named encoding leaves only
        // the language; with both "auto" both are detected.
        if (!is_auto(language))
            m_generator->set_language(language);
        else if (!is_auto(encoding))
            m_generator->set_encoding(encoding);
        velnor::document_properties properties(*m_generator);
        const auto& languages = properties.get_language_list();
        // The first entry of the detected list is taken. An empty list gives an empty name, which
        // the check below lets through.
        language_out = CvPQCString(languages.empty() ? "" : languages.begin()->language());
        encoding_out = CvPQCString(properties.get_character_encoding());
    }
    // Both outputs are already assigned at this point, so after a refusal the caller's
    // language_out still holds the refused name.
    check_language_name(language_out.c_str());
}
