// A small ordered map in a sorted vector, with the std::map calls the game uses. Kept by its owner
// and cleared, not freed, so it allocates only to grow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

template <class K, class V> class FlatMap {
  public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    iterator find(const K& k) {
        auto it = lowerBound(k);
        return it != items_.end() && it->first == k ? it : items_.end();
    }
    const_iterator find(const K& k) const { return const_cast<FlatMap*>(this)->find(k); }
    bool contains(const K& k) const { return find(k) != end(); }
    // The value of `k`, a default one inserted first when absent.
    V& operator[](const K& k) {
        auto it = lowerBound(k);
        if (it == items_.end() || it->first != k) it = items_.insert(it, value_type(k, V{}));
        return it->second;
    }
    // Throws std::out_of_range when absent, as std::map does.
    V& at(const K& k) {
        auto it = find(k);
        if (it == items_.end()) throw std::out_of_range("FlatMap::at");
        return it->second;
    }
    const V& at(const K& k) const { return const_cast<FlatMap*>(this)->at(k); }
    void reserve(std::size_t n) { items_.reserve(n); }
    std::size_t erase(const K& k) {
        auto it = find(k);
        if (it == items_.end()) return 0;
        items_.erase(it);
        return 1;
    }

  private:
    iterator lowerBound(const K& k) {
        return std::lower_bound(items_.begin(), items_.end(), k,
                                [](const value_type& e, const K& key) { return std::less<K>{}(e.first, key); });
    }
    std::vector<value_type> items_;
};
