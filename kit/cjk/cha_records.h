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

// The tables are std::vector or the arena's vector.
template <class Table>
inline void put_at(Table& table, long number, typename Table::value_type value) {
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

template <class Table>
typename Table::value_type at_number(const Table& table, long number) {
    return number >= 0 && static_cast<unsigned long>(number) < table.size() ? table[static_cast<unsigned long>(number)]
                                                                             : nullptr;
}

// Flags by record number, a byte each: cheaper to append than bits.
using cha_flags = std::vector<std::uint8_t>;

template <class Flags>
inline void set_flag(Flags& flags, long number, bool value) {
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

template <class Flags>
bool flag_at(const Flags& flags, long number) {
    return number >= 0 && static_cast<unsigned long>(number) < flags.size() &&
           flags[static_cast<unsigned long>(number)] != 0;
}

}  // namespace velnor

#endif
