#include "tests/fuzz/fuzz_support.h"

#include "kit/intake/segment.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fuzz {

namespace {

std::string seed_directory;

}  // namespace

std::string input::block() {
    std::size_t n = byte();
    n = (n << 8) | byte();
    std::size_t available = s_at < s_size ? s_size - s_at : 0;
    if (n > available)
        n = available;
    std::string out(reinterpret_cast<const char*>(s_data) + s_at, n);
    s_at += n;
    return out;
}

std::string input::rest() {
    if (s_at >= s_size)
        return std::string();
    std::string out(reinterpret_cast<const char*>(s_data) + s_at, s_size - s_at);
    s_at = s_size;
    return out;
}

std::string block(const std::string& bytes) {
    std::size_t n = bytes.size() > 0xFFFF ? 0xFFFF : bytes.size();
    std::string out;
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
    return out + bytes.substr(0, n);
}

void seed(const std::string& name, const std::string& bytes) {
    const std::string path = seed_directory + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write seed %s\n", path.c_str());
        std::exit(1);
    }
}

void broken(const std::string& what) {
    std::fprintf(stderr, "\n*** fuzz contract broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::size_t mark_length(const std::string& d) {
    auto starts = [&](const char* bytes, std::size_t n) { return d.size() >= n && d.compare(0, n, bytes, n) == 0; };
    if (starts("\xFF\xFE\x00\x00", 4) || starts("\x00\x00\xFE\xFF", 4) || starts("\x00\x00\xFF\xFE", 4) ||
        starts("\xFE\xFF\x00\x00", 4))
        return 4;
    if (starts("\xEF\xBB\xBF", 3))
        return 3;
    if (starts("\xFE\xFF", 2) || starts("\xFF\xFE", 2))
        return 2;
    return 0;
}

tiling::tiling(const std::string& document, const char* what)
    : s_size(document.size()), s_lead_choices{0, mark_length(document)}, s_what(what) {}

void tiling::fail(const std::string& what) const {
    broken(s_what + ": segment offsets do not tile the document (" + std::to_string(s_size) + " bytes): " + what);
}

void tiling::add(const velnor::fillable_segment_with_offset_interface& segment) {
    const velnor::vector<unsigned long>& offsets = segment.get_offset_list();
    ++s_segments;
    if (offsets.size() == 0)
        return;
    const unsigned long first = offsets[0];
    // While the mend is pending, a segment may start up to three bytes off
    // the previous end (a character cut by a block boundary).
    const unsigned long slack = pending::offsets_tiling ? 3 : 0;
    if (!s_started) {
        if (first != s_lead_choices[0] && first != s_lead_choices[1])
            fail("the first character starts at " + std::to_string(first));
    } else if (first + slack < s_end || first > s_end + slack) {
        fail("segment " + std::to_string(s_segments) + " starts at " + std::to_string(first) +
             ", the previous one ended at " + std::to_string(s_end));
    }
    for (unsigned long i = 1; i < offsets.size(); ++i)
        if (offsets[i] < offsets[i - 1])
            fail("offsets fall from " + std::to_string(offsets[i - 1]) + " to " + std::to_string(offsets[i]) +
                 " in segment " + std::to_string(s_segments));
    if (offsets[offsets.size() - 1] > s_size)
        fail("an offset past the end: " + std::to_string(offsets[offsets.size() - 1]));
    s_end = offsets[offsets.size() - 1];
    s_started = true;
}

void tiling::finish() const {
    const unsigned long slack = pending::offsets_tiling ? 3 : 0;
    if (!s_started) {
        // No character at all: only a document of nothing but its mark
        // (or a cut character, while the mend is pending).
        if (s_size > s_lead_choices[1] + slack)
            fail("no segment holds a character");
        return;
    }
    if (s_end + slack < s_size || s_end > s_size)
        fail("the last segment ends at " + std::to_string(s_end));
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) {
        fuzz::seed_directory = dir;
        fuzz::write_seeds();
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    fuzz::fuzz_one(in);
    return 0;
}
