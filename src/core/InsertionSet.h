// A small set that walks in insertion order, with the std::set calls the game uses. Look-ups go
// through a sorted index, so the walk never depends on how the values compare (for pointers: where
// they live). Kept by its owner and cleared, not freed, so it allocates only to grow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/FlatSet.h"

template <class T> class InsertionSet : public VectorSetItems<T> {
    using VectorSetItems<T>::items_;

  public:
    void clear() {
        items_.clear();
        index_.clear();
    }
    void reserve(std::size_t n) {
        items_.reserve(n);
        index_.reserve(n);
    }

    // True when the value was not in the set; a new value goes last.
    bool insert(const T& v) {
        if (!index_.insert(v)) return false;
        items_.push_back(v);
        return true;
    }
    std::size_t erase(const T& v) {
        if (!index_.erase(v)) return 0;
        items_.erase(std::find(items_.begin(), items_.end(), v));
        return 1;
    }
    bool contains(const T& v) const { return index_.contains(v); }
    std::size_t count(const T& v) const { return index_.count(v); }

  private:
    FlatSet<T> index_; // for the look-ups
};
