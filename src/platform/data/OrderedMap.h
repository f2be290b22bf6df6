// Insertion-ordered map: iteration yields entries in the order they were added.
// Erasing keeps the order of the rest; adding a key again (after erase) appends it at the end.
// Lookup is a hash lookup. References and iterators stay valid until their entry is erased.
// String-keyed maps can be searched with a std::string_view or a C string without allocating.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace plat {

namespace detail {
template <class K> struct OrderedMapHash : std::hash<K> {};
template <class K> struct OrderedMapEq : std::equal_to<K> {};

template <> struct OrderedMapHash<std::string> {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <> struct OrderedMapEq<std::string> {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
} // namespace detail

template <class K, class V> class OrderedMap {
  public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using List = std::list<value_type>;
    using iterator = typename List::iterator;
    using const_iterator = typename List::const_iterator;
    using size_type = std::size_t;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> init) {
        for (const auto& e : init)
            insert_or_assign(e.first, e.second);
    }
    OrderedMap(const OrderedMap& o) : items_(o.items_) { rebuildIndex(); }
    OrderedMap(OrderedMap&& o) noexcept = default;
    OrderedMap& operator=(const OrderedMap& o) {
        if (this != &o) *this = OrderedMap(o);
        return *this;
    }
    OrderedMap& operator=(OrderedMap&& o) noexcept = default;

    // Iteration in insertion order.
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const_iterator cbegin() const { return items_.cbegin(); }
    const_iterator cend() const { return items_.cend(); }

    size_type size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() {
        index_.clear();
        items_.clear();
    }
    void reserve(size_type n) { index_.reserve(n); }

    template <class Q> iterator find(const Q& key) {
        auto it = index_.find(key);
        return it == index_.end() ? items_.end() : it->second;
    }
    template <class Q> const_iterator find(const Q& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? items_.cend() : const_iterator(it->second);
    }
    iterator find(const char* key) requires std::is_same_v<K, std::string> {
        return find(std::string_view(key));
    }
    const_iterator find(const char* key) const requires std::is_same_v<K, std::string> {
        return find(std::string_view(key));
    }

    template <class Q> bool contains(const Q& key) const { return index_.find(key) != index_.end(); }
    bool contains(const char* key) const requires std::is_same_v<K, std::string> {
        return contains(std::string_view(key));
    }

    // The value, or nullptr when the key is missing.
    template <class Q> V* get(const Q& key) {
        auto it = find(key);
        return it == items_.end() ? nullptr : &it->second;
    }
    template <class Q> const V* get(const Q& key) const {
        auto it = find(key);
        return it == items_.end() ? nullptr : &it->second;
    }
    V* get(const char* key) requires std::is_same_v<K, std::string> { return get(std::string_view(key)); }
    const V* get(const char* key) const requires std::is_same_v<K, std::string> {
        return get(std::string_view(key));
    }

    // Throws std::out_of_range when the key is missing (a programming error).
    template <class Q> V& at(const Q& key) {
        if (V* v = get(key)) return *v;
        throw std::out_of_range("OrderedMap::at: missing key");
    }
    template <class Q> const V& at(const Q& key) const {
        if (const V* v = get(key)) return *v;
        throw std::out_of_range("OrderedMap::at: missing key");
    }

    // Inserts a default value at the end when the key is missing.
    V& operator[](const K& key) { return try_emplace(key).first->second; }
    V& operator[](K&& key) { return try_emplace(std::move(key)).first->second; }

    template <class KK, class... Args> std::pair<iterator, bool> try_emplace(KK&& key, Args&&... args) {
        auto it = index_.find(key);
        if (it != index_.end()) return {it->second, false};
        items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<KK>(key)),
                            std::forward_as_tuple(std::forward<Args>(args)...));
        auto last = std::prev(items_.end());
        index_.emplace(last->first, last);
        return {last, true};
    }
    // Adds at the end; an existing key keeps its place and its value.
    std::pair<iterator, bool> insert(const value_type& v) { return try_emplace(v.first, v.second); }
    std::pair<iterator, bool> insert(value_type&& v) { return try_emplace(v.first, std::move(v.second)); }
    template <class... Args> std::pair<iterator, bool> emplace(const K& key, Args&&... args) {
        return try_emplace(key, std::forward<Args>(args)...);
    }
    // Adds at the end, or replaces the value of an existing key in its place.
    template <class KK, class VV> std::pair<iterator, bool> insert_or_assign(KK&& key, VV&& value) {
        auto r = try_emplace(std::forward<KK>(key), std::forward<VV>(value));
        if (!r.second) r.first->second = std::forward<VV>(value);
        return r;
    }

    // Removes the key; returns the number of entries removed (0 or 1).
    template <class Q>
    requires(!std::is_convertible_v<const Q&, const_iterator>) size_type erase(const Q& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return 0;
        auto item = it->second;
        index_.erase(it);
        items_.erase(item);
        return 1;
    }
    size_type erase(const char* key) requires std::is_same_v<K, std::string> {
        return erase(std::string_view(key));
    }
    iterator erase(const_iterator pos) {
        index_.erase(pos->first);
        return items_.erase(pos);
    }
    iterator erase(iterator pos) { return erase(const_iterator(pos)); }

    bool operator==(const OrderedMap& o) const { return items_ == o.items_; }

  private:
    void rebuildIndex() {
        index_.clear();
        index_.reserve(items_.size());
        for (auto it = items_.begin(); it != items_.end(); ++it)
            index_.emplace(it->first, it);
    }

    List items_;
    std::unordered_map<K, iterator, detail::OrderedMapHash<K>, detail::OrderedMapEq<K>> index_;
};

} // namespace plat
