/*
 * Converts between byte strings in a named encoding and CvPQString through the kit's transcoders.
 * Each wrapper owns one transcoder, made in its constructor and deleted in its destructor.
 * Decoding sizes a character buffer from the byte count, resets the transcoder and converts, then
 * copies each character's code into an array that is added to the output. Encoding goes the other
 * way through one shared helper, which returns the bytes together with their count.
 */
#include "entities/resources/cvpq_converters.h"

#include "kit/foundation/converter.h"

#include <vector>

cvpq_x_to_unicode_converter::cvpq_x_to_unicode_converter(const char* encoding)
    : mTranscoder(new velnor::x_to_unicode_converter(encoding)) {}

cvpq_x_to_unicode_converter::~cvpq_x_to_unicode_converter() { delete mTranscoder; }

void cvpq_x_to_unicode_converter::get_string(CvPQString& out, const unsigned char* bytes, unsigned long n) {
    // With zero bytes, out is left as it was and the transcoder is never called.
    if (n == 0)
        return;
    // Room is the kit's bound for n bytes; the check below fails the call if the conversion
    // reports more characters than that.
    const unsigned long room = mTranscoder->unicode_string_size(n);
    std::vector<velnor::character> characters(room);
    // The reset comes before each conversion, so state left by an earlier buffer is not carried
    // into this one.
    mTranscoder->reset();
    const unsigned long count = mTranscoder->convert_byte_string(bytes, n, characters.data(), true);
    VELNOR_CHECK(count <= room, "./UnicodeTranslation/cvpq-Unicode");
    std::vector<unsigned int> code_points(count);
    for (unsigned long i = 0; i < count; ++i)
        code_points[i] = characters[i].code();
    out.insertIntoString(code_points.data(), count);
}

cvpq_unicode_to_x_converter::cvpq_unicode_to_x_converter(const char* encoding)
    : mTranscoder(new velnor::unicode_to_x_converter(encoding)) {}

cvpq_unicode_to_x_converter::~cvpq_unicode_to_x_converter() { delete mTranscoder; }

namespace {

// The encoded bytes of the string and their count.
std::vector<unsigned char> encode(velnor::unicode_to_x_converter& transcoder, const CvPQString& in,
                                  unsigned long& count) {
    std::vector<velnor::character> characters(in.codePoints(), in.codePoints() + in.length());
    const velnor::text t(characters.data(), characters.size());
    // The buffer holds one byte more than the kit's size, so the check can require the count to
    // stay strictly below the buffer size.
    std::vector<unsigned char> bytes(transcoder.byte_string_size(t) + 1);
    count = transcoder.convert_unicode_string(t, bytes.data(), false, true);
    VELNOR_CHECK(count < bytes.size(), "./UnicodeTranslation/cvpq-Unicode");
    return bytes;
}

}  // namespace

void cvpq_unicode_to_x_converter::get_string(CvPQCString& out, const CvPQString& in) {
    unsigned long count = 0;
    std::vector<unsigned char> bytes = encode(*mTranscoder, in, count);
    // Only the first count bytes are copied; the spare byte is left out.
    out = CvPQCString(reinterpret_cast<const char*>(bytes.data()), count);
}

void cvpq_unicode_to_x_converter::get_string(PQ_String*& out, const CvPQString& in) {
    unsigned long count = 0;
    std::vector<unsigned char> bytes = encode(*mTranscoder, in, count);
    out = new PQ_String(reinterpret_cast<const char*>(bytes.data()), count);
}
