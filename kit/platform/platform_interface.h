#ifndef VELNOR_PLATFORM_PLATFORM_INTERFACE_H
#define VELNOR_PLATFORM_PLATFORM_INTERFACE_H

namespace velnor {

class memory_allocator_interface;

// The platform as every component holds it. Components that need resources
// reach the platform_implementation behind it through implementation_of.h.
class platform_interface {
public:
    // A platform's destructor may report a lock that cannot be destroyed.
    virtual ~platform_interface() noexcept(false) {}
    virtual const char* software_version() const = 0;
    virtual memory_allocator_interface& get_memory_allocator() const = 0;
    virtual platform_interface& get_implementation() = 0;

protected:
    platform_interface() = default;

private:
    platform_interface(const platform_interface&) = delete;
    platform_interface& operator=(const platform_interface&) = delete;
};

// A number that stands for one object in keys that may outlive it: no other
// object of the process, earlier or later, gets the same one, even one made
// at a freed one's address. Never 0. Any thread may ask.
unsigned long long new_serial_number();

// Base of an object that what is kept apart from it (answers worked out from
// it, kept from one segment to the next) names by a serial number of its
// own, which an address could not: an object made later may take a freed
// one's place.
class serial_numbered {
public:
    unsigned long long serial() const { return s_serial; }

protected:
    serial_numbered() : s_serial(new_serial_number()) {}
    ~serial_numbered() = default;

private:
    serial_numbered(const serial_numbered&) = delete;
    serial_numbered& operator=(const serial_numbered&) = delete;

    unsigned long long s_serial;
};

// Base of every resource the platform caches, so that the platform can delete
// them without knowing their classes.
class cache_element_interface {
public:
    virtual ~cache_element_interface() {}

protected:
    cache_element_interface() = default;

private:
    cache_element_interface(const cache_element_interface&) = delete;
    cache_element_interface& operator=(const cache_element_interface&) = delete;
};

// Base of every object the platform pools (finite-state lexicons, lexicons,
// tagger activations), so that the platform can delete them without knowing
// their classes; the libraries that define them build them.
class pool_element_interface {
public:
    virtual ~pool_element_interface() {}

protected:
    pool_element_interface() = default;

private:
    pool_element_interface(const pool_element_interface&) = delete;
    pool_element_interface& operator=(const pool_element_interface&) = delete;
};

}  // namespace velnor

#endif
