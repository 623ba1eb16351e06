/*
 * Owns the process-wide kit objects and the entry points that build and destroy them.
 * createResources checks its arguments and releases whatever an earlier call left. It then builds
 * each object over references to ones made before it, and release_resources deletes them so that
 * users go first. Each entry point but the two list frees runs under run_serialised, so a failure
 * comes back as a failure record.
 */
#include "plugin/plugin_state.h"

#include "kit/analysis/stem_word.h"
#include "kit/cjk/cjk_install.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/converter.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/markup_reader.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "plugin/custom_resources.h"

#include <stdexcept>
#include <string>

namespace termkit {

namespace {

// Zero-initialised as a namespace-scope object, so every pointer starts null.
plugin_state the_state;
std::mutex the_kit_lock;

void refuse_null(const char* value, const char* argument) {
    if (value == nullptr)
        throw std::invalid_argument(std::string("NULL is not a valid value for ") + argument);
}

// Deletes the object and clears its pointer; a failing destructor is
// remembered and the next object still goes.
template <class T>
void destroy(T*& object, std::exception_ptr& first_failure) {
    // Cleared before the delete, so even a throwing destructor leaves no dangling pointer behind.
    T* doomed = object;
    object = nullptr;
    try {
        delete doomed;
    } catch (...) {
        // Only the first failure is kept; later ones are dropped.
        if (!first_failure)
            first_failure = std::current_exception();
    }
}

// Every object of createResources, in the order that keeps each one's users
// gone before it; the first failure is raised once all are gone.
void release_resources() {
    plugin_state& s = the_state;
    std::exception_ptr failure;
    destroy(s.input, failure);
    destroy(s.converter, failure);
    destroy(s.stemmer, failure);
    destroy(s.input_stream, failure);
    destroy(s.platform, failure);
    destroy(s.cus_file_accessor, failure);
    destroy(s.std_file_accessor, failure);
    destroy(s.std_resources, failure);
    destroy(s.sub_resources, failure);
    // Back to the family that getEncoding gives for no encoding.
    s.output_family = single_byte_family;
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace

plugin_state& state() { return the_state; }

std::mutex& kit_lock() { return the_kit_lock; }

bool resources_complete() {
    const plugin_state& s = the_state;
    // Either accessor will do: createResources builds just one, by whether multitermPath is given.
    return s.sub_resources && s.std_resources && (s.std_file_accessor || s.cus_file_accessor) && s.platform &&
           s.input_stream && s.input && s.stemmer && s.converter;
}

void require_resources() {
    if (!resources_complete())
        throw std::logic_error("Resources are not created: call createResources first");
}

void start_kit() {
    velnor::install_cjk_analyser();
    velnor::install_markup_reader();
}

}  // namespace termkit

using namespace termkit;

extern "C" char* createResources(char* multitermPath, char* language, char* encoding, char* installation_dir,
                                 char*) {
    return run_serialised("createResources", [&]() -> char* {
        refuse_null(language, "language");
        refuse_null(encoding, "encoding");
        refuse_null(installation_dir, "installation_dir");
        // A second call replaces the first one's objects rather than
        // losing them.
        release_resources();
        start_kit();
        plugin_state& s = the_state;
        // If a constructor below throws, the objects already built stay in the state and
        // resources_complete stays false. Requests are then refused until another createResources
        // or deleteResources releases those objects.
        s.sub_resources = new velnor::file_configuration("sub");
        // With multitermPath, the standard configuration and the platform's accessor are the
        // custom ones, reading from both paths.
        if (multitermPath) {
            s.std_resources = new customConfiguration("std");
            s.cus_file_accessor = new custom_file_accessor(installation_dir, multitermPath);
            s.platform = new velnor::platform(*s.cus_file_accessor, velnor::multithreading_option);
        } else {
            s.std_resources = new velnor::file_configuration("std");
            s.std_file_accessor = new velnor::file_accessor(installation_dir);
            s.platform = new velnor::platform(*s.std_file_accessor, velnor::multithreading_option);
        }
        // Empty for now; start_request points it at each request's buffer.
        s.input_stream = new velnor::byte_array_byte_stream(nullptr, 0);
        s.input = new velnor::language_id_generator(*s.std_resources, *s.platform, *s.input_stream, false);
        s.stemmer = new velnor::word_stemmer_resource(*s.platform, *s.std_resources, language, true, '#', nullptr);
        s.converter = new velnor::unicode_to_x_converter(encoding);
        s.output_family = getEncoding(encoding);
        return nullptr;
    });
}

extern "C" char* deleteResources(void) {
    return run_serialised("deleteResources", []() -> char* {
        release_resources();
        return nullptr;
    });
}

// Needs no lock: it frees only the list it is handed, never a shared object.
extern "C" int freeList(char* list) {
    free_records(reinterpret_cast<RETURN_INFO*>(list));
    return 0;
}

extern "C" int freeList2(char* list) {
    free_groups(reinterpret_cast<GROUP_INFO*>(list));
    return 0;
}
