#ifndef VELNOR_PLATFORM_PLATFORM_POOLS_H
#define VELNOR_PLATFORM_PLATFORM_POOLS_H

// The get and release steps shared by the platform's pools. A pool is a
// multimap from a key to (object, available); equal keys may hold several
// objects, one per user that held one at the same time. A pool may keep its
// objects through a base class (pool_element_interface): T is the class
// that the getter hands out.

#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/lock.h"
#include "kit/foundation/pair.h"

#include <memory>

namespace velnor {

// The first available object for the key, now held; when none is, a new one
// from `build` enters the pool already held. A failed build leaves the pool
// as it was.
// `destroy` deletes a built object that cannot enter the pool.
template <class T, class Pool, class Key, class Build, class Delete = std::default_delete<T>>
T& pool_take(Pool& pool, lock& pool_lock, const Key& key, Build build, Delete destroy = Delete()) {
    lock_acquisition guard(pool_lock);
    auto range = pool.equal_range(key);
    for (auto i = range.first; i != range.second; ++i) {
        if ((*i).second.second) {
            (*i).second.second = false;
            return static_cast<T&>(*(*i).second.first);
        }
    }
    std::unique_ptr<T, Delete> made(build(), destroy);
    pool.insert(typename Pool::value_type(key, typename Pool::mapped_type(made.get(), false)));
    return *made.release();
}

// Makes the object available again. False when the key holds no such object;
// the caller reports that once the pool's lock is free. Giving back an object
// that is already available raises `already_closed` and changes nothing.
// `entering` sees the object just before it becomes available, under the
// pool's lock.
template <class Pool, class Key, class T, class Entering>
bool pool_give_back(Pool& pool, lock& pool_lock, const Key& key, T& object, const char* already_closed,
                    Entering entering) {
    lock_acquisition guard(pool_lock);
    auto range = pool.equal_range(key);
    for (auto i = range.first; i != range.second; ++i) {
        if ((*i).second.first == &object) {
            if ((*i).second.second)
                throw internal_assertion_failure(already_closed);
            entering(object);
            (*i).second.second = true;
            return true;
        }
    }
    return false;
}

template <class Pool, class Key, class T>
bool pool_give_back(Pool& pool, lock& pool_lock, const Key& key, T& object, const char* already_closed) {
    return pool_give_back(pool, pool_lock, key, object, already_closed, [](T&) {});
}

}  // namespace velnor

#endif
