/*
 * Holds the libFuzzer entry points and the helpers the targets share. LLVMFuzzerTestOneInput wraps
 * each input in an input and hands it to the target's fuzz_one; LLVMFuzzerInitialize instead
 * writes the target's seeds when FUZZ_WRITE_SEEDS is set. block() and input::block() write and
 * read one length-prefixed format. check_refusal sorts a rethrown failure against the contract
 * and, on any breach, calls broken, which prints the breach and aborts.
 */
#include "tests/fuzz/fuzz_support.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <typeinfo>

namespace fuzz {

namespace {

std::string seed_directory;

}  // namespace

std::string input::block() {
    // The length is big-endian: bytes 01 02 give 258, and bytes past the end read as 0.
    std::size_t n = byte();
    n = (n << 8) | byte();
    // Guards the subtraction against an input already read to its end.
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
    // Longer texts are cut to 0xFFFF bytes, the most the two-byte length can hold, so the writer
    // and the reader stay in step.
    std::size_t n = bytes.size() > 0xFFFF ? 0xFFFF : bytes.size();
    std::string out;
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
    return out + bytes.substr(0, n);
}

std::vector<std::string> lines(const std::string& block, std::size_t most) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // from may equal the size, so "a\n" gives "a" followed by an empty last line, and an empty
    // block gives one empty line.
    while (from <= block.size() && out.size() < most) {
        std::size_t end = block.find('\n', from);
        if (end == std::string::npos)
            end = block.size();
        out.push_back(block.substr(from, end - from));
        from = end + 1;
    }
    return out;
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
    // Aborting, rather than returning, makes libFuzzer keep the input as a crash.
    std::abort();
}

void trace_refusal(const std::exception& e) {
    if (std::getenv("FUZZ_TRACE"))
        std::fprintf(stderr, "refused (%s): %s\n", typeid(e).name(), e.what());
}

bool file_names::named_by(const char* resource_name, const char* message) const {
    // When no names are given, any resource name is accepted.
    if (s_names.empty())
        return true;
    for (const std::string& name : s_names)
        if ((resource_name && name == resource_name) || std::strstr(message, name.c_str()))
            return true;
    return false;
}

std::string file_names::describe() const {
    std::string out;
    for (const std::string& name : s_names)
        out += (out.empty() ? "\"" : " or \"") + name + "\"";
    return out;
}

void check_refusal(const file_names& files, bool assertions_pending, refusals allowed) {
    try {
        // Valid only inside a catch handler, which is how contract() calls it. The order of the
        // catch clauses decides which rule applies.
        throw;
    } catch (const velnor::resource_load_failure& e) {
        if (e.error_number() == velnor::ASSERTION_ERROR && !assertions_pending)
            broken(std::string("assertion failure from the input: ") + e.what());
        if (!files.named_by(e.resource_name(), e.what()))
            broken("file failure that does not name " + files.describe() + ": " + e.what());
    } catch (const velnor::end_of_file&) {
        // A file or document cut short.
    } catch (const velnor::failure& e) {
        // Failures with the assertion number pass only while assertions are pending. Under
        // file_failures, every other plain failure aborts.
        if (e.error_number() == velnor::ASSERTION_ERROR) {
            if (!assertions_pending)
                broken(std::string("assertion failure from the input: ") + e.what());
        } else if (allowed == refusals::file_failures) {
            broken(std::string("a failure other than the file failure: ") + typeid(e).name() + ": " + e.what());
        }
    } catch (const velnor::internal_assertion_failure& e) {
        if (!assertions_pending)
            broken(std::string("internal assertion from the input: ") + e.what());
    } catch (const std::bad_alloc&) {
        broken("std::bad_alloc: an allocation sized by the input");
    } catch (const std::exception& e) {
        broken(std::string("exception other than the kit's failures: ") + e.what());
    }
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Seed writing replaces fuzzing: the seeds go to the named directory, and the process exits
    // before any input runs.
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
