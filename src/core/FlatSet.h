// A small ordered set in a sorted vector, with the std::set calls the game uses. Kept by its owner
// and cleared, not freed, so it allocates only to grow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The read side the small sets share: their values in one vector, walked in its order.
template <class T> class VectorSetItems {
  public:
    using const_iterator = typename std::vector<T>::const_iterator;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // The values in walk order, for a walk that may change the set (copy into a reused scratch first).
    const std::vector<T>& values() const { return items_; }

  protected:
    std::vector<T> items_;
};

template <class T> class FlatSet : public VectorSetItems<T> {
    using VectorSetItems<T>::items_;

  public:
    void clear() { items_.clear(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    // True when the value was not in the set.
    bool insert(const T& v) {
        auto it = std::lower_bound(items_.begin(), items_.end(), v);
        if (it != items_.end() && *it == v) return false;
        items_.insert(it, v);
        return true;
    }
    std::size_t erase(const T& v) {
        auto it = std::lower_bound(items_.begin(), items_.end(), v);
        if (it == items_.end() || *it != v) return 0;
        items_.erase(it);
        return 1;
    }
    bool contains(const T& v) const { return std::binary_search(items_.begin(), items_.end(), v); }
    std::size_t count(const T& v) const { return contains(v) ? 1 : 0; }
};
