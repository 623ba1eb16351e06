#ifndef VELNOR_FOUNDATION_PAIR_H
#define VELNOR_FOUNDATION_PAIR_H

// The small value types the kit's associative containers are built from.

namespace velnor {

template <class T1, class T2>
struct pair {
    typedef T1 first_type;
    typedef T2 second_type;

    T1 first;
    T2 second;

    pair() : first(), second() {}
    pair(const T1& a, const T2& b) : first(a), second(b) {}
    template <class U1, class U2>
    pair(const pair<U1, U2>& p) : first(p.first), second(p.second) {}
};

template <class T1, class T2>
inline bool operator==(const pair<T1, T2>& a, const pair<T1, T2>& b) {
    return a.first == b.first && a.second == b.second;
}

// The key of a map element.
template <class Pair>
struct select1st {
    const typename Pair::first_type& operator()(const Pair& p) const { return p.first; }
};

// The key of a set element: the element itself.
template <class T>
struct identity {
    const T& operator()(const T& x) const { return x; }
};

}  // namespace velnor

#endif
