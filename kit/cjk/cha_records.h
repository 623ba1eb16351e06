#ifndef VELNOR_CJK_CHA_RECORDS_H
#define VELNOR_CJK_CHA_RECORDS_H

// How the CJK stages keep their records: chains in creation order, and
// tables indexed by a record's number (terms, tag assignments, sentences).
// Numbers may leave gaps, and a table may be asked about a record of
// another stage: a table grows to take any number it is given, and answers
// null or false beyond its end.

#include <cstdint>
#include <vector>

namespace velnor {

// A chain of records linked through their next links.
template <class T>
struct cha_record_list {
    T* first = nullptr;
    T* last = nullptr;
    unsigned long count = 0;

    void append(T* record) {
        if (last)
            last->set_next(record);
        else
            first = record;
        last = record;
        ++count;
    }
};

template <class T>
void put_at(std::vector<T*>& table, long number, T* value) {
    if (number < 0)
        return;
    const unsigned long n = static_cast<unsigned long>(number);
    // Numbers mostly come in order: the next one is appended.
    if (n == table.size()) {
        table.push_back(value);
        return;
    }
    if (n > table.size())
        table.resize(n + 1, nullptr);
    table[n] = value;
}

template <class T>
T* at_number(const std::vector<T*>& table, long number) {
    return number >= 0 && static_cast<unsigned long>(number) < table.size() ? table[static_cast<unsigned long>(number)]
                                                                             : nullptr;
}

// Flags by record number, a byte each: cheaper to append than bits.
using cha_flags = std::vector<std::uint8_t>;

inline void set_flag(cha_flags& flags, long number, bool value) {
    if (number < 0)
        return;
    const unsigned long n = static_cast<unsigned long>(number);
    if (n == flags.size()) {
        flags.push_back(value ? 1 : 0);
        return;
    }
    if (n > flags.size())
        flags.resize(n + 1, 0);
    flags[n] = value ? 1 : 0;
}

inline bool flag_at(const cha_flags& flags, long number) {
    return number >= 0 && static_cast<unsigned long>(number) < flags.size() &&
           flags[static_cast<unsigned long>(number)] != 0;
}

}  // namespace velnor

#endif
