/*
 * Serves resources from an in-memory map of names to bytes. get() builds the name from the
 * specification, copies the stored bytes into a stream that owns them, and records the stream in
 * an open set. deallocate_byte_stream() checks that set before deleting, and the destructor
 * deletes any stream never handed back. One mutex guards the files, the open set, the
 * identification names and the counters.
 */
#include "tests/support/platform/memory_accessor.h"

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/platform/resource_names.h"

#include <stdexcept>

namespace velnor_test {

namespace {

// A stream that keeps its own copy of the bytes.
class owned_stream : public velnor::byte_array_byte_stream {
public:
    // The base is built empty and then pointed at s_bytes, because a member is initialized only
    // after its base. The stream reads its own copy, so later put() or remove() calls leave a
    // stream already handed out unchanged.
    explicit owned_stream(std::string bytes)
        : velnor::byte_array_byte_stream(nullptr, 0), s_bytes(std::move(bytes)) {
        reset(s_bytes.data(), s_bytes.size());
    }

private:
    std::string s_bytes;
};

}  // namespace

memory_accessor::~memory_accessor() {
    for (velnor::byte_stream_interface* s : s_open)
        delete s;
}

std::string memory_accessor::name_of(const velnor::resource_spec_interface& spec,
                                     const char* language, const char* directory) {
    // A dynamic_cast to a reference throws std::bad_cast for a specification that is not a
    // file_spec.
    const velnor::file_spec& f = dynamic_cast<const velnor::file_spec&>(spec);
    // A null directory still gives the leading "/": a null directory with a language-ignoring
    // variant "x" of type "y" yields "/x.y".
    std::string name = directory ? directory : "";
    name += "/";
    if (!f.ignore_language()) {
        name += velnor::stored_language(language);
        name += "-";
    }
    name += f.variant();
    name += ".";
    name += f.type();
    return name;
}

void memory_accessor::put(const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> g(s_mutex);
    // Replaces any bytes already stored under the name.
    s_files[name] = bytes;
}

void memory_accessor::remove(const std::string& name) {
    std::lock_guard<std::mutex> g(s_mutex);
    s_files.erase(name);
}

velnor::byte_stream_interface* memory_accessor::get(const velnor::resource_spec_interface& spec,
                                                    const char* language, const char* directory) {
    // The name is built before locking, since name_of touches no member state.
    const std::string name = name_of(spec, language, directory);
    std::lock_guard<std::mutex> g(s_mutex);
    auto i = s_files.find(name);
    // The throw comes before any counter moves, so gets() counts only found resources.
    if (i == s_files.end())
        throw velnor::file_not_found(("no resource " + name).c_str(), name.c_str());
    velnor::byte_stream_interface* s = new owned_stream(i->second);
    // Tracked so that a stream not handed out can be refused on return and an unreturned one
    // deleted with the accessor.
    s_open.insert(s);
    ++s_gets;
    ++s_gets_by_name[name];
    return s;
}

void memory_accessor::deallocate_byte_stream(velnor::byte_stream_interface* stream) {
    std::lock_guard<std::mutex> g(s_mutex);
    // erase returns 0 for a pointer not in the set, so a second hand-back or a foreign stream is
    // refused before anything is deleted.
    if (!s_open.erase(stream))
        throw std::logic_error("stream handed back twice or never handed out");
    delete stream;
    ++s_handed_back;
}

const char* memory_accessor::get_spec_identification(const velnor::resource_spec_interface& spec,
                                                     const char* language,
                                                     const char* directory) {
    const std::string name = name_of(spec, language, directory);
    std::lock_guard<std::mutex> g(s_mutex);
    // The set keeps one string per name, so repeated calls for one name return the same pointer.
    // std::set never moves its elements on later inserts, so the pointer stays valid until the
    // accessor is destroyed.
    return s_names.insert(name).first->c_str();
}

int memory_accessor::gets() const {
    std::lock_guard<std::mutex> g(s_mutex);
    return s_gets;
}

int memory_accessor::handed_back() const {
    std::lock_guard<std::mutex> g(s_mutex);
    return s_handed_back;
}

int memory_accessor::gets_of(const std::string& name) const {
    std::lock_guard<std::mutex> g(s_mutex);
    auto i = s_gets_by_name.find(name);
    // A name never fetched reads as 0 without being inserted into the map.
    return i == s_gets_by_name.end() ? 0 : i->second;
}

}  // namespace velnor_test
