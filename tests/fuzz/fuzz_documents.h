#ifndef TESTS_FUZZ_FUZZ_DOCUMENTS_H
#define TESTS_FUZZ_FUZZ_DOCUMENTS_H

// For the targets that read documents through a generator: the client loop
// over one document and the check that its segments tile its bytes.

#include "kit/foundation/byte_stream.h"
#include "kit/intake/generator.h"
#include "tests/fuzz/fuzz_support.h"

#include <string>
#include <vector>

namespace fuzz {

// The 22 encodings the kit's converters read, by their canonical names.
extern const char* const encodings[22];

// The byte offsets of the segments of one document, checked to tile the
// document: each segment's list (one offset per character and the offset
// past its last character) rises, starts where the previous segment ended,
// and the last segment ends at the document's end. The first character
// starts at 0 or just after a byte-order mark or UTF-8 signature that the
// document starts with (FE FF 00 00 is a UTF-16 mark and a UCS-4 one).
class tiling {
public:
    tiling(const std::string& document, const char* what);
    void add(const velnor::fillable_segment_with_offset_interface& segment);
    // The document was read to its end.
    void finish() const;

private:
    [[noreturn]] void fail(const std::string& what) const;

    std::size_t s_size;
    std::vector<unsigned long> s_leads;
    std::string s_what;
    bool s_started = false;
    unsigned long s_end = 0;
    unsigned long s_segments = 0;
};

// 0 and the lengths of the byte-order marks or UTF-8 signature that the
// document starts with.
std::vector<unsigned long> possible_leads(const std::string& document);

// Runs the client loop over the document (stream reset to it, reset(),
// language, encoding, then segments while more()) under the reader's
// contract; when the document was read to its end, checks that the
// segments tile it. `what` names the reader in reports.
void read_document(velnor::generator_interface& generator, velnor::byte_array_byte_stream& stream,
                   const std::string& document, const char* language, const char* encoding, const char* what,
                   const char* file = nullptr);

}  // namespace fuzz

#endif
