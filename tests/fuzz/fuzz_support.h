#ifndef TESTS_FUZZ_FUZZ_SUPPORT_H
#define TESTS_FUZZ_FUZZ_SUPPORT_H

// What the fuzz targets share: their input read in parts, their seeds, and
// the checks of a reader's contract beyond "no crash". A broken contract
// prints what broke and aborts, so that libFuzzer keeps the input.
//
// A target defines fuzz_one() and write_seeds(); fuzz_support.cpp holds the
// libFuzzer entry points. Run with FUZZ_WRITE_SEEDS=<dir>, a target writes
// its seeds there and ends.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzz {

// The input read front to back. Reads past the end give 0 and empty texts,
// so that every input is taken.
class input {
public:
    input(const std::uint8_t* data, std::size_t size) : s_data(data), s_size(size) {}
    std::uint8_t byte() { return s_at < s_size ? s_data[s_at++] : 0; }
    // A block written by fuzz::block(): a big-endian 16-bit length, then
    // that many bytes (fewer when the input ends first).
    std::string block();
    std::string rest();
    bool empty() const { return s_at >= s_size; }

private:
    const std::uint8_t* s_data;
    std::size_t s_size;
    std::size_t s_at = 0;
};

// The bytes that input::block() reads back as `bytes`.
std::string block(const std::string& bytes);
inline std::string byte(unsigned value) { return std::string(1, static_cast<char>(value)); }
// A literal's bytes, NULs included.
template <std::size_t N>
std::string raw(const char (&bytes)[N]) {
    return std::string(bytes, N - 1);
}

// The lines of a block, at most `most` of them (a last empty line counts).
std::vector<std::string> lines(const std::string& block, std::size_t most);

// Defined by each target.
void fuzz_one(input& in);
void write_seeds();

// Writes one seed file; called from write_seeds().
void seed(const std::string& name, const std::string& bytes);

// Reports a broken contract and aborts.
[[noreturn]] void broken(const std::string& what);

// Faults that are known and being mended in the readers. While a flag is
// true the checks let that fault pass; set it to false once the mend has
// landed, so that the targets hold the readers to the whole contract.
namespace pending {
// Index and tagger files can reach internal assertions; they are to raise
// resource_mangled naming the file instead.
constexpr bool reader_assertions = false;
// A client-dictionary item without its key or stem attribute, or with a tag
// above 0x7F, raises an assertion; it is to raise the file failure.
constexpr bool dictionary_assertions = false;
// An index file whose label base L0 is not a multiple of 4 is still loaded,
// and its walks shift by a huge count (undefined behaviour); it is to be
// refused at load. The targets do not walk such indexes meanwhile.
constexpr bool index_label_base = false;
// A segment that ends at a character cut by a block boundary ends up to
// three bytes inside the next one, and the bytes of a character cut by the
// end of the document are dropped; the segments' offsets are to tile the
// document exactly.
constexpr bool offsets_tiling = false;
}  // namespace pending

// With FUZZ_TRACE set in the environment, prints the failure.
void trace_refusal(const std::exception& e);
// What a step may refuse with: any kit failure that is not an assertion,
// or (loading a file) only a file failure, a resource failure or
// end_of_file for a file cut short.
enum class refusals { kit_failures, file_failures };

// The files whose failure a step may raise: one, several (a reader of two
// files), or none given (null: any name).
class file_names {
public:
    file_names(const char* file) {
        if (file)
            s_names.push_back(file);
    }
    file_names(std::initializer_list<const char*> files) : s_names(files.begin(), files.end()) {}
    // True when no name is required, or when the failure's resource name or
    // message names one of the files.
    bool named_by(const char* resource_name, const char* message) const;
    std::string describe() const;

private:
    std::vector<std::string> s_names;
};

// Rethrows the failure being handled and checks it against the contract
// (see contract()).
void check_refusal(const file_names& files, bool assertions_pending, refusals allowed);

// Runs one step of a reader. The step may complete (true) or raise a
// failure that `allowed` admits (false); a resource failure must name
// one of `files`. Internal assertions, assertion failures and
// every other exception break the contract; assertions pass when
// `assertions_pending` says that their mend is under way.
template <class Step>
bool contract(const file_names& files, Step&& step, bool assertions_pending = false,
              refusals allowed = refusals::kit_failures) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        trace_refusal(e);
        check_refusal(files, assertions_pending, allowed);
    } catch (...) {
        broken("an exception of unknown type");
    }
    return false;
}

}  // namespace fuzz

#endif
