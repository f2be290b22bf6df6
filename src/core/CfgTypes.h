#pragma once
// Containers and field tables of the configuration rows (db_d). The row structs
// themselves are generated from tools/cfg_schema into core/db_d.h.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace db_d {

enum class FieldKind : uint8_t { Text, Int, Float, Bool, TextArr, IntArr, FloatArr };

// "text", "int", "float", "bool", "text[]", "int[]", "float[]".
std::string_view fieldKindName(FieldKind kind);

template <class V> struct KindOf;
template <> struct KindOf<std::string> { static constexpr FieldKind value = FieldKind::Text; };
template <> struct KindOf<int32_t> { static constexpr FieldKind value = FieldKind::Int; };
template <> struct KindOf<float> { static constexpr FieldKind value = FieldKind::Float; };
template <> struct KindOf<bool> { static constexpr FieldKind value = FieldKind::Bool; };
template <> struct KindOf<std::vector<std::string>> { static constexpr FieldKind value = FieldKind::TextArr; };
template <> struct KindOf<std::vector<int32_t>> { static constexpr FieldKind value = FieldKind::IntArr; };
template <> struct KindOf<std::vector<float>> { static constexpr FieldKind value = FieldKind::FloatArr; };

// One field of a row type: its JSON key, its kind and where it lives in a row.
struct FieldDesc {
    std::string_view name;
    FieldKind kind;
    void* (*ptr)(void* row);
};

// The field table of one row type, in declared order.
struct RowType {
    std::string_view name;
    std::span<const FieldDesc> fields;
    // `hint` is the index to try first (rows usually list their keys in declared order).
    const FieldDesc* find(std::string_view field, size_t hint = 0) const;
    int indexOf(std::string_view field) const;
};

template <class Row> const RowType& rowType();

// Base of every row. Lookups hand out `const Row*`: a present row tests true.
struct DbBase {};

// A list of rows; get(index) yields null outside the list.
template <class V> class ArrBase {
public:
    const V* get(int index) const {
        return index >= 0 && static_cast<size_t>(index) < items_.size() ? &items_[static_cast<size_t>(index)] : nullptr;
    }
    V* get(int index) {
        return index >= 0 && static_cast<size_t>(index) < items_.size() ? &items_[static_cast<size_t>(index)] : nullptr;
    }
    int count() const { return static_cast<int>(items_.size()); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void add(V v) { items_.push_back(std::move(v)); }
    void reserve(size_t n) { items_.reserve(n); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }

private:
    std::vector<V> items_;
};

// A map from text key to V that iterates in insertion (file) order. Values never move
// once added, so row pointers stay valid while the map lives.
template <class V> class MapBase {
public:
    struct Entry {
        std::string key;
        V value;
    };

    MapBase() = default;
    MapBase(const MapBase& o) { *this = o; }
    MapBase& operator=(const MapBase& o) {
        if (this != &o) {
            clear();
            for (const Entry& e : o.entries_) add(e.key, e.value);
        }
        return *this;
    }
    MapBase(MapBase&&) noexcept = default;
    MapBase& operator=(MapBase&&) noexcept = default;

    const V* get(std::string_view key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].value;
    }
    V* get(std::string_view key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].value;
    }
    bool contains(std::string_view key) const { return index_.count(key) != 0; }

    // Appends; a key already present keeps its first value and yields null.
    V* add(std::string key, V value) {
        if (index_.count(key)) return nullptr;
        entries_.push_back(Entry{std::move(key), std::move(value)});
        Entry& e = entries_.back();
        index_.emplace(std::string_view(e.key), entries_.size() - 1);
        return &e.value;
    }
    // Replaces the value of a present key in place, or appends.
    V& set(std::string key, V value) {
        if (V* v = get(key)) return *v = std::move(value);
        return *add(std::move(key), std::move(value));
    }
    void clear() {
        index_.clear();
        entries_.clear();
    }
    int count() const { return static_cast<int>(entries_.size()); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The entry at a 0-based position of the file order.
    const Entry* at(int pos) const {
        return pos >= 0 && static_cast<size_t>(pos) < entries_.size() ? &entries_[static_cast<size_t>(pos)] : nullptr;
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(e.key);
        return out;
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    std::deque<Entry> entries_;
    std::unordered_map<std::string_view, size_t> index_;
};

// ---- field access by name (composed names such as "value2", "mapObj3", "skillList7") ----

template <class Row> bool hasField(std::string_view name) { return rowType<Row>().find(name) != nullptr; }

// The field of that name and kind, or null when the row type has no such field.
template <class V, class Row> const V* fieldPtr(const Row& row, std::string_view name) {
    const FieldDesc* d = rowType<Row>().find(name);
    if (!d || d->kind != KindOf<V>::value) return nullptr;
    return static_cast<const V*>(d->ptr(const_cast<Row*>(&row)));
}

// The field's value; a name that is not a field of that kind yields the empty value.
template <class V, class Row> V getField(const Row& row, std::string_view name) {
    const V* p = fieldPtr<V>(row, name);
    return p ? *p : V{};
}

template <class V, class Row> bool setField(Row& row, std::string_view name, V value) {
    const FieldDesc* d = rowType<Row>().find(name);
    if (!d || d->kind != KindOf<V>::value) return false;
    *static_cast<V*>(d->ptr(&row)) = std::move(value);
    return true;
}

// Copies every field whose name and kind both row types have.
void copyFieldsByName(const RowType& srcType, const void* src, const RowType& dstType, void* dst);

// A new Dst row holding the fields of `src` that Dst has under the same name.
template <class Dst, class Src> Dst convertType(const Src& src) {
    Dst out{};
    copyFieldsByName(rowType<Src>(), &src, rowType<Dst>(), &out);
    return out;
}

}  // namespace db_d
