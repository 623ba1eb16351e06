#ifndef TERMKIT_PLUGIN_PLUGIN_STATE_H
#define TERMKIT_PLUGIN_PLUGIN_STATE_H

// The plug-in's process-wide objects and the handler that every entry point
// runs its whole body under, so that no exception reaches the host.

#include "plugin/result_records.h"
#include "plugin/termkit.h"

#include <cstdio>
#include <exception>
#include <mutex>

class PQ_Finder;
class PQ_NameCatalog;

namespace velnor {
class byte_array_byte_stream;
class file_accessor;
class file_configuration;
class language_id_generator;
class platform;
class resource_configuration_interface;
class unicode_to_x_converter;
class word_stemmer_resource;
}  // namespace velnor

namespace termkit {

class custom_file_accessor;

// What createResources builds and deleteResources destroys. Each pointer is
// null until its object exists and null again once it is gone; only the
// entry points set them.
struct plugin_state {
    velnor::file_configuration* sub_resources;
    velnor::resource_configuration_interface* std_resources;
    velnor::file_accessor* std_file_accessor;
    custom_file_accessor* cus_file_accessor;
    velnor::platform* platform;
    velnor::byte_array_byte_stream* input_stream;
    velnor::language_id_generator* input;
    // The one-word stemmer of createResources' language; no request reads it.
    velnor::word_stemmer_resource* stemmer;
    velnor::unicode_to_x_converter* converter;
    // The byte family of the output encoding given to createResources.
    int output_family;
    // What loadFinder makes and freeFinder removes; entity requests use
    // these alone.
    PQ_Finder* finder;
    PQ_NameCatalog* pqNameCatalog;
};

// The one state of the process (zero-initialised when the library loads).
plugin_state& state();

// True when createResources has built every object.
bool resources_complete();

// Raises the failure that a request made without complete resources
// reports.
void require_resources();

// Connects the kit's upper libraries to the seams of the lower ones (the
// CJK analyser, intake's reader of client dictionaries); createResources
// and loadFinder call it before they build anything. Idempotent.
void start_kit();

// Runs the body of the entry point `entry`; any exception becomes a failure
// record in place of the result: the standard ones with their what(),
// anything else with "Unknown error in <entry>".
template <class Body>
char* run_guarded(const char* entry, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        return reinterpret_cast<char*>(failure_record(e.what()));
    } catch (...) {
        char message[96];
        std::snprintf(message, sizeof message, "Unknown error in %s", entry);
        return reinterpret_cast<char*>(failure_record(message));
    }
}

// Held by every entry point but freeList and freeList2 while it works on
// the process-wide objects (the generator, its byte stream and the
// converter are one per process, and the resources and the finder may be
// deleted or made again), so that calls from several host threads run one
// after the other. Never held while a list is handed back to the host or
// freed by it.
std::mutex& kit_lock();

// run_guarded with the body's work holding kit_lock; a failure record is
// made after the lock is given back.
template <class Body>
char* run_serialised(const char* entry, Body&& body) noexcept {
    return run_guarded(entry, [&]() -> char* {
        std::lock_guard<std::mutex> held(kit_lock());
        return body();
    });
}

}  // namespace termkit

#endif
