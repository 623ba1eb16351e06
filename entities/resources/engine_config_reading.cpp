/*
 * Reads engine configuration files and parses their text. Read_engine_file joins the directory and
 * file name, then hands off to read_file. Read_file opens the file as a byte stream, wraps it in
 * an HTML generator, sets the language and encoding, and passes each segment to the callback until
 * the generator has no more. Around this sit two saturating integer parsers, a conversion to UTF-8
 * and a helper that throws PQ_Error.
 */
#include "entities/resources/engine_config_reading.h"

#include "entities/engine/types/cvpq_string.h"
#include "kit/foundation/byte_stream.h"
#include "kit/intake/html_generator.h"

#include <climits>
#include <cstring>
#include <memory>

namespace engine_config {

CvPQCString directory_with_separator(const char* directory) {
    // A null or empty directory gives "", so the file name is used as it stands.
    if (directory == nullptr || *directory == '\0')
        return CvPQCString("");
    CvPQCString path(directory);
    // Reading the last character is valid here because the string has at least one character.
    const char last = directory[std::strlen(directory) - 1];
    if (last == '/' || last == '\\')
        return path;
    // The separator follows what the path already uses: "/opt/res" gets "/", "C:\res" gets "\" and
    // "res" gets "/". A path holding both kinds gets "/" because that is tested first.
    if (std::strchr(directory, '/'))
        path += CvPQCString("/");
    else if (std::strchr(directory, '\\'))
        path += CvPQCString("\\");
    else
        path += CvPQCString("/");
    return path;
}

namespace {

struct generator_deleter {
    void operator()(velnor::html_generator_interface* g) const { velnor::delete_html_generator(g); }
};

}  // namespace

void read_file(velnor::platform_interface& platform, const char* path, const char* language,
               const char* encoding, encoding_call call,
               const std::function<void(const velnor::segment_interface&)>& read) {
    velnor::file_byte_stream stream(path);
    std::unique_ptr<velnor::html_generator_interface, generator_deleter> generator(
        velnor::make_html_generator(platform, stream, 4096));
    generator->set_language(language);
    // Default_encoding goes through set_default_encoding; any other value uses set_encoding.
    if (call == encoding_call::default_encoding)
        generator->set_default_encoding(encoding);
    else
        generator->set_encoding(encoding);
    while (generator->more()) {
        // Each segment lives for one loop pass only, so the callback must not keep references into
        // it.
        velnor::segment segment(*generator);
        read(segment);
    }
}

void read_engine_file(velnor::platform_interface& platform, const char* directory, const char* file_name,
                      const char* encoding, const std::function<void(const velnor::segment_interface&)>& read) {
    const CvPQCString path = directory_with_separator(directory) + CvPQCString(file_name);
    read_file(platform, path.c_str(), "english", encoding, encoding_call::default_encoding, read);
}

// Accepts digits only, and any other character returns false. Empty text returns true with 0.
// Values saturate at INT_MAX: for "2147483648", value 214748364 is above (INT_MAX-8)/10 =
// 214748363, so the result becomes INT_MAX and stays there.
bool convert_to_int(const velnor::text& t, int& value) {
    value = 0;
    for (unsigned long i = 0; i < t.length(); ++i) {
        const unsigned int c = t.characters()[i].code();
        if (c < '0' || c > '9')
            return false;
        const int digit = static_cast<int>(c - '0');
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return true;
}

// Parses like the C atoi: it skips leading whitespace, reads one optional sign and then digits up
// to the first non-digit, and uses only the low byte of each character. Text with no digits gives
// 0. Out-of-range values clamp, and "-2147483648" yields INT_MIN through 2147483648 negated.
int c_library_integer(const velnor::text& t) {
    unsigned long i = 0;
    auto byte = [&t](unsigned long k) { return static_cast<unsigned char>(t.characters()[k].code() & 0xFF); };
    while (i < t.length() && (byte(i) == ' ' || (byte(i) >= '\t' && byte(i) <= '\r')))
        ++i;
    bool negative = false;
    if (i < t.length() && (byte(i) == '-' || byte(i) == '+'))
        negative = byte(i++) == '-';
    long long value = 0;
    for (; i < t.length() && byte(i) >= '0' && byte(i) <= '9'; ++i)
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (byte(i) - '0');
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string utf8(const velnor::text& t) {
    std::string out;
    char buffer[4];
    for (unsigned long i = 0; i < t.length(); ++i)
        out.append(buffer, static_cast<std::size_t>(CvPQString::utf8_encode(t.characters()[i].code(), buffer)));
    return out;
}

// The code is passed on to PQ_Error unchanged.
void raise(const std::string& message, unsigned char code) { throw PQ_Error(message.c_str(), code); }

}  // namespace engine_config
