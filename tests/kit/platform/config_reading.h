#ifndef VELNOR_TESTS_KIT_PLATFORM_CONFIG_READING_H
#define VELNOR_TESTS_KIT_PLATFORM_CONFIG_READING_H

// Reading configuration files in tests: through a segment built from the
// description (names exactly as written), or through the strict reader over
// the file's bytes, segment by segment, as the platform reads them.

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/segment.h"
#include "tests/support/intake/test_platform.h"
#include "tests/support/platform/config_markup.h"

#include <gtest/gtest.h>

#include <string>

namespace velnor_test {

// A refused reading: error number, message and resource name; number 0
// when nothing was thrown.
struct refusal {
    int number = 0;
    std::string message;
    std::string resource;
};

template <class F>
refusal refused(F f) {
    refusal r;
    try {
        f();
    } catch (const velnor::resource_load_failure& e) {
        r.number = e.error_number();
        r.message = e.what();
        r.resource = e.resource_name();
    } catch (const velnor::failure& e) {
        r.number = e.error_number();
        r.message = e.what();
    }
    return r;
}

inline test_platform& reading_platform() {
    static test_platform platform;
    return platform;
}

// One segment holding the described elements, names as written.
template <class Config>
void read_built(Config& config, const config_markup& markup) {
    velnor::segment s(reading_platform().get());
    markup.fill(s);
    config.read_config_file(s);
}

// The bytes of a file read through the strict reader; returns the number of
// segments read.
template <class Config>
int read_bytes(Config& config, const std::string& bytes, const char* identification) {
    velnor::byte_array_byte_stream stream(bytes.data(), bytes.size());
    velnor::html_generator_implementation generator(reading_platform().get(), stream, 4096,
                                                    identification);
    generator.set_language("english");
    generator.set_encoding("iso_8859_1");
    int segments = 0;
    while (generator.more()) {
        velnor::segment s(generator);
        config.read_config_file(s);
        ++segments;
    }
    return segments;
}

// The described file, written in the given encoding, as the platform reads
// it. The configuration's identification names the file in messages.
template <class Config>
void read_file(Config& config, const config_markup& markup,
               config_encoding encoding = config_encoding::cp_1252) {
    read_bytes(config, markup.bytes(encoding), config.identification());
}

// The message of a reading the configuration refuses as a bad configuration
// (error 8) naming the resource `id`: the described file read through the
// strict reader, or, for a value the reader itself refuses (an empty
// attribute value), a segment built from the description.
template <class Config>
std::string bad_configuration_message(const char* id, const config_markup& file, bool built = false) {
    Config config(id);
    refusal r = refused([&] {
        if (built)
            read_built(config, file);
        else
            read_file(config, file);
    });
    EXPECT_EQ(r.number, 8) << r.message;
    EXPECT_EQ(r.resource, id);
    return r.message;
}

}  // namespace velnor_test

#endif
