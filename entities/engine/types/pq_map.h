#ifndef ENTITIES_ENGINE_TYPES_PQ_MAP_H
#define ENTITIES_ENGINE_TYPES_PQ_MAP_H

// An ordered map that carries its own lock. The map does not lock by
// itself: its users hold mutex() around every lookup and insertion.

#include "kit/foundation/lock.h"

#include <map>

template <class Key, class Value>
class PQ_Map {
public:
    typedef std::map<Key, Value> map_type;

    PQ_Map() : m_lock(true) {}

    PQ_Map(const PQ_Map&) = delete;
    PQ_Map& operator=(const PQ_Map&) = delete;

    map_type& map() noexcept { return m_map; }
    const map_type& map() const noexcept { return m_map; }
    velnor::lock& mutex() noexcept { return m_lock; }

private:
    // Declared after the map so that the lock goes first.
    map_type m_map;
    velnor::lock m_lock;
};

#endif
