#ifndef VELNOR_INTAKE_GENERATOR_H
#define VELNOR_INTAKE_GENERATOR_H

// A generator turns a byte stream holding one document into a series of
// segments, one per call. The client loop:
//   1. point the generator's byte stream at the document;
//   2. reset(), set_language(language), set_encoding(encoding), in this order;
//   3. while more(): make a `segment` from the generator (which has it fill
//      the segment), run the stages over it, destroy the stages and then the
//      segment.
// A document for which more() is false at once yields no segment.

#include "kit/intake/segment.h"
#include "kit/platform/platform_interface.h"

namespace velnor {

class generator_interface {
public:
    // True while the generator can produce another segment from its input.
    virtual bool more() = 0;
    // Fills the given empty segment with the next piece of the document.
    virtual void generate_segment(fillable_segment_with_offset_interface& segment) = 0;
    // Forgets the previous document and starts again on the current contents
    // of the byte stream.
    virtual void reset() = 0;
    // The language of the next document; a null name is refused with
    // "Passing NULL pointer to set_language()".
    virtual void set_language(const char* language) = 0;
    // The encoding of the next document; a null name is refused with
    // "Passing NULL pointer to set_encoding()".
    virtual void set_encoding(const char* encoding) = 0;
    virtual platform_interface& get_platform() const = 0;
    virtual ~generator_interface() {}
};

}  // namespace velnor

#endif
