// Record mapper: plain structs <-> Json, and access to their fields by name.
//
//   struct Row { std::string id; int32_t hp = 0; float speed = 1; std::vector<int32_t> drops; };
//   PLAT_FIELDS(Row, id, hp, speed, drops)          // at namespace scope, after the struct
//
//   plat::MapResult r = plat::fromJson(json, row, plat::MapMode::Lenient);
//   plat::Json j = plat::toJson(row);               // members in declaration order
//   plat::fieldsOf<Row>().get<int32_t>(row, "hp");  // by name
//
// Value kinds: bool, int32/int64 (and other integer types), float, double, std::string,
// OptString (null kept distinct from ""), std::optional<T>, enums (as numbers), std::vector<T>,
// records with PLAT_FIELDS, OrderedMap<std::string, T> and Json (any value, copied as it is).
//
// Reading rules:
// - Integer kinds take JSON integers within their range only (no "3.0", no "3").
// - float and double take any JSON number; float is read from the JSON double as a cast.
// - bool takes true/false only; texts take JSON strings only.
// - null resets the text, optional, vector, map, record and Json kinds to empty; for bool,
//   numbers and enums it is a mismatch.
// - Members the record lacks are skipped; fields the JSON lacks keep their current value.
// - Strict mode: the first mismatch fails the whole read (MapResult::ok false, one error).
//   Lenient mode: a mismatched field (or vector element, map entry) keeps its value, the error is
//   collected with its path ("rows.h1.speed", "drops[2]") and reading goes on. Nothing is logged:
//   the caller logs the result.
// Writing: every field in declaration order; a float field through its shortest decimal.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Numeric.h"
#include "platform/data/Json.h"
#include "platform/data/OrderedMap.h"

namespace plat {

using OptString = std::optional<std::string>;

enum class FieldKind {
    Bool,
    Int32,
    Int64,
    Int,
    Float,
    Double,
    String,
    OptString,
    Optional,
    Enum,
    Vector,
    Record,
    Map,
    Json
};
const char* fieldKindName(FieldKind kind);

enum class MapMode { Strict, Lenient };

struct MapError {
    std::string path;    // "" for the value itself, else "hp", "rows.h1.speed", "drops[2]"
    std::string message; // "expected int32, got string"
};

struct MapResult {
    bool ok = true;
    std::vector<MapError> errors;
    explicit operator bool() const { return ok; }
    // All errors as one line: "hp: expected int32, got string; drops[2]: ...".
    std::string describe() const;
};

template <class T> class FieldTable;

namespace detail {

// Path of the value being read, built only when an error is reported.
class ReadCtx {
  public:
    explicit ReadCtx(MapMode mode, MapResult& result) : mode_(mode), result_(result) {}
    bool strict() const { return mode_ == MapMode::Strict; }
    MapMode mode() const { return mode_; }
    void pushName(std::string_view name) { stack_.push_back({name, 0, false}); }
    void pushIndex(std::size_t index) { stack_.push_back({{}, index, true}); }
    void pop() { stack_.pop_back(); }
    // Records a mismatch at the current path; returns false for the caller to pass on.
    bool mismatch(const char* expected, const Json& got);
    bool fail(std::string message);
    std::string path() const;

  private:
    struct Seg {
        std::string_view name;
        std::size_t index;
        bool isIndex;
    };
    MapMode mode_;
    MapResult& result_;
    std::vector<Seg> stack_;
};

// Type-erased operations of one value type.
struct ValueOps {
    FieldKind kind;
    bool (*read)(void* dst, const Json& src, ReadCtx& ctx);
    void (*write)(const void* src, Json& dst);
    void (*assign)(void* dst, const void* src);
    // Numeric kinds only (bool and enums excluded): value as long double / set with range check.
    bool (*getNumber)(const void* src, long double& out);
    bool (*setNumber)(void* dst, long double v);
};

template <class V> struct Codec;

template <class T>
concept HasFields = requires(const T* p) {
    { platFieldTable(p) } -> std::same_as<const FieldTable<T>&>;
};

const char* jsonTypeName(const Json& j);

template <class V> bool readValue(void* dst, const Json& src, ReadCtx& ctx) {
    return Codec<V>::read(*static_cast<V*>(dst), src, ctx);
}
template <class V> void writeValue(const void* src, Json& dst) {
    Codec<V>::write(*static_cast<const V*>(src), dst);
}
template <class V> void assignValue(void* dst, const void* src) {
    *static_cast<V*>(dst) = *static_cast<const V*>(src);
}
template <class V> bool getNumberValue(const void* src, long double& out) {
    out = static_cast<long double>(*static_cast<const V*>(src));
    return true;
}
template <class V> bool setNumberValue(void* dst, long double v) {
    if constexpr (std::is_integral_v<V>) {
        if (v != std::trunc(v) || v < static_cast<long double>(std::numeric_limits<V>::min()) ||
            v > static_cast<long double>(std::numeric_limits<V>::max()))
            return false;
    }
    *static_cast<V*>(dst) = static_cast<V>(v);
    return true;
}

template <class V> constexpr bool isPlainNumber = std::is_arithmetic_v<V> && !std::is_same_v<V, bool>;

// One ValueOps per value type; its address identifies the type.
template <class V> const ValueOps* opsOf() {
    static const ValueOps ops = [] {
        ValueOps o{Codec<V>::kind, &readValue<V>, &writeValue<V>, &assignValue<V>, nullptr, nullptr};
        if constexpr (isPlainNumber<V>) {
            o.getNumber = &getNumberValue<V>;
            o.setNumber = &setNumberValue<V>;
        }
        return o;
    }();
    return &ops;
}

// ---- codecs ----

template <> struct Codec<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static bool read(bool& out, const Json& j, ReadCtx& ctx) {
        if (!j.is_boolean()) return ctx.mismatch("bool", j);
        out = j.get_ref<const Json::boolean_t&>();
        return true;
    }
    static void write(bool v, Json& out) { out = v; }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Codec<I> {
    static constexpr FieldKind kind = std::is_same_v<I, int32_t>   ? FieldKind::Int32
                                      : std::is_same_v<I, int64_t> ? FieldKind::Int64
                                                                   : FieldKind::Int;
    static const char* name() {
        if constexpr (std::is_same_v<I, int32_t>)
            return "int32";
        else if constexpr (std::is_same_v<I, int64_t>)
            return "int64";
        else
            return "integer";
    }
    static bool read(I& out, const Json& j, ReadCtx& ctx) {
        if (j.is_number_unsigned()) {
            uint64_t u = j.get_ref<const Json::number_unsigned_t&>();
            if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) return ctx.fail(outOfRange(j));
            out = static_cast<I>(u);
            return true;
        }
        if (j.is_number_integer()) {
            int64_t i = j.get_ref<const Json::number_integer_t&>();
            if constexpr (std::is_signed_v<I>) {
                if (i < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
                    (sizeof(I) < 8 && i > static_cast<int64_t>(std::numeric_limits<I>::max())))
                    return ctx.fail(outOfRange(j));
            } else {
                if (i < 0 || (sizeof(I) < 8 && static_cast<uint64_t>(i) > std::numeric_limits<I>::max()))
                    return ctx.fail(outOfRange(j));
            }
            out = static_cast<I>(i);
            return true;
        }
        return ctx.mismatch(name(), j);
    }
    static std::string outOfRange(const Json& j) {
        return std::string(name()) + " out of range: " + j.dump();
    }
    static void write(I v, Json& out) { out = v; }
};

template <> struct Codec<float> {
    static constexpr FieldKind kind = FieldKind::Float;
    static bool read(float& out, const Json& j, ReadCtx& ctx) {
        if (j.is_number_float()) {
            double d = j.get_ref<const Json::number_float_t&>();
            if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
                return ctx.fail("float out of range: " + j.dump());
            out = static_cast<float>(d);
            return true;
        }
        if (j.is_number_unsigned()) {
            out = static_cast<float>(j.get_ref<const Json::number_unsigned_t&>());
            return true;
        }
        if (j.is_number_integer()) {
            out = static_cast<float>(j.get_ref<const Json::number_integer_t&>());
            return true;
        }
        return ctx.mismatch("float", j);
    }
    static void write(float v, Json& out) { out = shortestDouble(v); }
};

template <> struct Codec<double> {
    static constexpr FieldKind kind = FieldKind::Double;
    static bool read(double& out, const Json& j, ReadCtx& ctx) {
        if (!j.is_number()) return ctx.mismatch("double", j);
        out = j.get<double>();
        return true;
    }
    static void write(double v, Json& out) { out = v; }
};

template <> struct Codec<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
    static bool read(std::string& out, const Json& j, ReadCtx& ctx) {
        if (j.is_string()) {
            out = j.get_ref<const Json::string_t&>();
            return true;
        }
        if (j.is_null()) {
            out.clear();
            return true;
        }
        return ctx.mismatch("string", j);
    }
    static void write(const std::string& v, Json& out) { out = v; }
};

template <class U> struct Codec<std::optional<U>> {
    static constexpr FieldKind kind =
        std::is_same_v<U, std::string> ? FieldKind::OptString : FieldKind::Optional;
    static bool read(std::optional<U>& out, const Json& j, ReadCtx& ctx) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        U tmp{};
        if (!Codec<U>::read(tmp, j, ctx)) return false;
        out = std::move(tmp);
        return true;
    }
    static void write(const std::optional<U>& v, Json& out) {
        if (v)
            Codec<U>::write(*v, out);
        else
            out = nullptr;
    }
};

template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
    using U = std::underlying_type_t<E>;
    static constexpr FieldKind kind = FieldKind::Enum;
    static bool read(E& out, const Json& j, ReadCtx& ctx) {
        if (!j.is_number_integer()) return ctx.mismatch("enum number", j);
        U u{};
        if (!Codec<U>::read(u, j, ctx)) return false;
        out = static_cast<E>(u);
        return true;
    }
    static void write(E v, Json& out) { out = static_cast<U>(v); }
};

template <class U, class A> struct Codec<std::vector<U, A>> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static bool read(std::vector<U, A>& out, const Json& j, ReadCtx& ctx) {
        if (j.is_null()) {
            out.clear();
            return true;
        }
        if (!j.is_array()) return ctx.mismatch("array", j);
        const auto& arr = j.get_ref<const Json::array_t&>();
        out.clear();
        out.resize(arr.size());
        for (std::size_t i = 0; i < arr.size(); ++i) {
            ctx.pushIndex(i);
            bool ok;
            if constexpr (std::is_same_v<U, bool>) { // vector<bool> has no bool&
                bool b = false;
                ok = Codec<bool>::read(b, arr[i], ctx);
                out[i] = b;
            } else {
                ok = Codec<U>::read(out[i], arr[i], ctx);
            }
            ctx.pop();
            if (!ok && ctx.strict()) return false;
        }
        return true;
    }
    static void write(const std::vector<U, A>& v, Json& out) {
        out = Json::array();
        auto& arr = out.get_ref<Json::array_t&>();
        arr.resize(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            Codec<U>::write(v[i], arr[i]);
    }
};

template <class U> struct Codec<OrderedMap<std::string, U>> {
    static constexpr FieldKind kind = FieldKind::Map;
    static bool read(OrderedMap<std::string, U>& out, const Json& j, ReadCtx& ctx) {
        if (j.is_null()) {
            out.clear();
            return true;
        }
        if (!j.is_object()) return ctx.mismatch("object", j);
        out.clear();
        const auto& obj = j.get_ref<const Json::object_t&>();
        out.reserve(obj.size());
        for (const auto& [key, value] : obj) {
            ctx.pushName(key);
            bool ok = Codec<U>::read(out[key], value, ctx);
            ctx.pop();
            if (!ok && ctx.strict()) return false;
        }
        return true;
    }
    static void write(const OrderedMap<std::string, U>& v, Json& out) {
        out = Json::object();
        auto& obj = out.get_ref<Json::object_t&>();
        obj.reserve(v.size());
        for (const auto& [key, value] : v) {
            static_cast<Json::object_t::Container&>(obj).emplace_back(key, nullptr);
            Codec<U>::write(value, obj.back().second);
        }
    }
};

template <> struct Codec<Json> {
    static constexpr FieldKind kind = FieldKind::Json;
    static bool read(Json& out, const Json& j, ReadCtx&) {
        out = j;
        return true;
    }
    static void write(const Json& v, Json& out) { out = v; }
};

// Members defined in the class (clang 14 cannot match out-of-line members of a constrained
// partial specialization); the table is found by argument-dependent lookup.
template <HasFields T> struct Codec<T> {
    static constexpr FieldKind kind = FieldKind::Record;
    static bool read(T& out, const Json& j, ReadCtx& ctx) {
        if (j.is_null()) {
            out = T{};
            return true;
        }
        return platFieldTable(static_cast<const T*>(nullptr)).readInto(out, j, ctx);
    }
    static void write(const T& v, Json& out) {
        platFieldTable(static_cast<const T*>(nullptr)).writeInto(v, out);
    }
};

template <class V> struct MemberType;
template <class C, class V> struct MemberType<V C::*> { using type = V; };

} // namespace detail

// The fields of a record type, in declaration order.
template <class T> class FieldTable {
  public:
    struct Field {
        std::string_view name;
        const detail::ValueOps* ops;
        void* (*ptr)(T&);
        FieldKind kind() const { return ops->kind; }
        void* address(T& obj) const { return ptr(obj); }
        const void* address(const T& obj) const { return ptr(const_cast<T&>(obj)); }
        // The field's value as Json.
        Json toJson(const T& obj) const {
            Json j;
            ops->write(address(obj), j);
            return j;
        }
    };

    FieldTable(std::initializer_list<Field> fields) : fields_(fields) {
        index_.reserve(fields_.size());
        for (std::size_t i = 0; i < fields_.size(); ++i)
            index_.emplace(fields_[i].name, static_cast<uint32_t>(i));
    }

    std::span<const Field> fields() const { return fields_; }
    std::size_t size() const { return fields_.size(); }
    const Field& operator[](std::size_t i) const { return fields_[i]; }

    std::optional<std::size_t> indexOf(std::string_view name) const {
        auto it = index_.find(name);
        if (it == index_.end()) return std::nullopt;
        return it->second;
    }
    // The field named prefix + number ("value" + 3 -> "value3") without building a std::string.
    std::optional<std::size_t> indexOf(std::string_view prefix, int64_t number) const;
    const Field* find(std::string_view name) const {
        auto i = indexOf(name);
        return i ? &fields_[*i] : nullptr;
    }
    bool has(std::string_view name) const { return !name.empty() && index_.find(name) != index_.end(); }

    // Pointer to the field when it has exactly type V; nullptr otherwise.
    template <class V> V* ptr(T& obj, std::string_view name) const {
        const Field* f = find(name);
        return f ? ptrAt<V>(obj, *f) : nullptr;
    }
    template <class V> const V* ptr(const T& obj, std::string_view name) const {
        return ptr<V>(const_cast<T&>(obj), name);
    }
    template <class V> V* ptrAt(T& obj, const Field& f) const {
        return f.ops == detail::opsOf<V>() ? static_cast<V*>(f.ptr(obj)) : nullptr;
    }

    // The value as V: the same type, any numeric type for a numeric field (nullopt when out of
    // range), std::string for an OptString field (nullopt when null) and the reverse, or Json.
    // nullopt when the name is empty or unknown or the value cannot be given as V.
    template <class V> std::optional<V> get(const T& obj, std::string_view name) const {
        const Field* f = find(name);
        return f ? getAt<V>(obj, *f) : std::nullopt;
    }
    template <class V> std::optional<V> get(const T& obj, std::size_t index) const {
        return index < fields_.size() ? getAt<V>(obj, fields_[index]) : std::nullopt;
    }
    template <class V> std::optional<V> getAt(const T& obj, const Field& f) const;

    // Stores a value by name under the same conversions as get; false when not possible.
    template <class V> bool set(T& obj, std::string_view name, const V& value) const {
        const Field* f = find(name);
        return f && setAt(obj, *f, value);
    }
    bool set(T& obj, std::string_view name, const char* value) const {
        return set(obj, name, std::string(value));
    }
    template <class V> bool setAt(T& obj, const Field& f, const V& value) const;

    // Reads one field from Json (a mismatch leaves it unchanged).
    MapResult setJson(T& obj, std::string_view name, const Json& value,
                      MapMode mode = MapMode::Lenient) const;

    // Whole-record read and write. `read` requires a JSON object.
    bool readInto(T& obj, const Json& j, detail::ReadCtx& ctx) const;
    void writeInto(const T& obj, Json& out) const;

  private:
    std::vector<Field> fields_;
    std::unordered_map<std::string_view, uint32_t> index_;
};

// The table of a record type declared with PLAT_FIELDS.
template <detail::HasFields T> const FieldTable<T>& fieldsOf() {
    return platFieldTable(static_cast<const T*>(nullptr));
}

// Shortcuts over fieldsOf<T>().
template <detail::HasFields T> bool hasField(std::string_view name) {
    return fieldsOf<T>().has(name);
}
template <class V, detail::HasFields T> std::optional<V> getField(const T& obj, std::string_view name) {
    return fieldsOf<T>().template get<V>(obj, name);
}
template <detail::HasFields T, class V> bool setField(T& obj, std::string_view name, const V& value) {
    return fieldsOf<T>().set(obj, name, value);
}

// Reads `j` into `out`: a record, vector, map or any other value kind. With Strict, `out` may be
// partly filled when the result fails; use fromJsonStrict for all-or-nothing.
template <class V> MapResult fromJson(const Json& j, V& out, MapMode mode = MapMode::Lenient) {
    MapResult result;
    detail::ReadCtx ctx(mode, result);
    if constexpr (detail::HasFields<V>) {
        if (j.is_null()) {
            ctx.fail("null record");
            return result;
        }
    }
    detail::Codec<V>::read(out, j, ctx);
    return result;
}

// A new V from `j`, nullopt when any value does not fit (SDK answers).
template <class V> std::optional<V> fromJsonStrict(const Json& j, MapResult* result = nullptr) {
    V v{};
    MapResult r = fromJson(j, v, MapMode::Strict);
    bool ok = r.ok;
    if (result) *result = std::move(r);
    if (!ok) return std::nullopt;
    return v;
}

// Parses a JSON text and reads it into a new V. nullopt when the text is not JSON, when the value
// itself has the wrong type (an array for a record), or (Strict) when any value does not fit;
// Lenient keeps the defaults of bad fields and reports them in `result`.
template <class V>
std::optional<V> parseRecord(std::string_view text, MapMode mode, MapResult* result = nullptr) {
    std::optional<Json> j = tryParseJson(text);
    if (!j) {
        if (result) *result = MapResult{false, {MapError{"", "not a JSON text"}}};
        return std::nullopt;
    }
    V v{};
    MapResult r = fromJson(*j, v, mode);
    bool ok = r.ok;
    if (!ok && mode == MapMode::Lenient) {
        // Lenient keeps bad fields at their defaults; only an unusable value itself fails.
        ok = true;
        for (const auto& e : r.errors)
            if (e.path.empty()) ok = false;
    }
    if (result) *result = std::move(r);
    if (!ok) return std::nullopt;
    return v;
}

template <class V> Json toJson(const V& v) {
    Json j;
    detail::Codec<V>::write(v, j);
    return j;
}
template <class V> std::string toJsonText(const V& v) {
    return dumpJson(toJson(v));
}

// A new To whose fields take the values of the source's fields of the same name and value type;
// the others keep their defaults.
template <class To, class From> void convertInto(const From& src, To& dst) {
    const auto& from = fieldsOf<From>();
    for (const auto& f : fieldsOf<To>().fields()) {
        const auto* s = from.find(f.name);
        if (s && s->ops == f.ops) f.ops->assign(f.ptr(dst), s->address(src));
    }
}
template <class To, class From> To convertType(const From& src) {
    To dst{};
    convertInto(src, dst);
    return dst;
}

// Static fields of a holder class, by name (name -> the static variable).
class StaticFieldTable {
  public:
    struct Field {
        std::string_view name;
        const detail::ValueOps* ops;
        void* ptr;
        FieldKind kind() const { return ops->kind; }
        Json toJson() const {
            Json j;
            ops->write(ptr, j);
            return j;
        }
    };

    StaticFieldTable(std::initializer_list<Field> fields);

    std::span<const Field> fields() const { return fields_; }
    std::size_t size() const { return fields_.size(); }
    std::optional<std::size_t> indexOf(std::string_view name) const;
    std::optional<std::size_t> indexOf(std::string_view prefix, int64_t number) const;
    const Field* find(std::string_view name) const;
    bool has(std::string_view name) const { return !name.empty() && find(name) != nullptr; }

    template <class V> V* ptr(std::string_view name) const {
        const Field* f = find(name);
        return f && f->ops == detail::opsOf<V>() ? static_cast<V*>(f->ptr) : nullptr;
    }
    template <class V> std::optional<V> get(std::string_view name) const;
    template <class V> bool set(std::string_view name, const V& value) const;
    bool set(std::string_view name, const char* value) const { return set(name, std::string(value)); }

    // Reads one field from Json (a mismatch leaves it unchanged).
    MapResult setJson(std::string_view name, const Json& value, MapMode mode = MapMode::Lenient) const;
    // Every field as one object, in declaration order.
    Json toJson() const;

  private:
    std::vector<Field> fields_;
    std::unordered_map<std::string_view, uint32_t> index_;
};

template <class T>
concept HasStaticFields = requires(const T* p) {
    { platStaticFieldTable(p) } -> std::same_as<const StaticFieldTable&>;
};
template <HasStaticFields T> const StaticFieldTable& staticFieldsOf() {
    return platStaticFieldTable(static_cast<const T*>(nullptr));
}

namespace detail {

template <class T, auto M> typename FieldTable<T>::Field makeField(std::string_view name) {
    using V = typename MemberType<decltype(M)>::type;
    return {name, opsOf<V>(), [](T& obj) -> void* { return &(obj.*M); }};
}
template <class V> StaticFieldTable::Field makeStaticField(std::string_view name, V* p) {
    return {name, opsOf<V>(), p};
}

// Composes prefix + number into `buf`; returns the view, or an empty view when it does not fit.
std::string_view composeName(char* buf, std::size_t size, std::string_view prefix, int64_t number);

// Conversions shared by FieldTable::getAt/setAt and StaticFieldTable::get/set.
template <class V> std::optional<V> getConverted(const ValueOps* ops, const void* p) {
    if (ops == opsOf<V>()) return *static_cast<const V*>(p);
    if constexpr (isPlainNumber<V>) {
        long double n = 0;
        if (!ops->getNumber || !ops->getNumber(p, n)) return std::nullopt;
        V out{};
        if (!setNumberValue<V>(&out, n)) return std::nullopt;
        return out;
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (ops == opsOf<OptString>()) return *static_cast<const OptString*>(p);
        return std::nullopt;
    } else if constexpr (std::is_same_v<V, OptString>) {
        if (ops == opsOf<std::string>()) return OptString(*static_cast<const std::string*>(p));
        return std::nullopt;
    } else if constexpr (std::is_same_v<V, Json>) {
        Json j;
        ops->write(p, j);
        return j;
    } else {
        return std::nullopt;
    }
}
template <class V> bool setConverted(const ValueOps* ops, void* p, const V& value) {
    if (ops == opsOf<V>()) {
        *static_cast<V*>(p) = value;
        return true;
    }
    if constexpr (isPlainNumber<V>) {
        return ops->setNumber && ops->setNumber(p, static_cast<long double>(value));
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (ops != opsOf<OptString>()) return false;
        *static_cast<OptString*>(p) = value;
        return true;
    } else if constexpr (std::is_same_v<V, OptString>) {
        if (ops != opsOf<std::string>()) return false;
        *static_cast<std::string*>(p) = value.value_or(std::string());
        return true;
    } else if constexpr (std::is_same_v<V, Json>) {
        MapResult r;
        ReadCtx ctx(MapMode::Strict, r);
        return ops->read(p, value, ctx);
    } else {
        return false;
    }
}

} // namespace detail

// ---- FieldTable and record codec implementation ----

template <class T>
std::optional<std::size_t> FieldTable<T>::indexOf(std::string_view prefix, int64_t number) const {
    char buf[96];
    std::string_view name = detail::composeName(buf, sizeof buf, prefix, number);
    if (name.empty()) return indexOf(std::string(prefix) + std::to_string(number));
    return indexOf(name);
}

template <class T>
template <class V>
std::optional<V> FieldTable<T>::getAt(const T& obj, const Field& f) const {
    return detail::getConverted<V>(f.ops, f.address(obj));
}

template <class T>
template <class V>
bool FieldTable<T>::setAt(T& obj, const Field& f, const V& value) const {
    return detail::setConverted<V>(f.ops, f.address(obj), value);
}

template <class T>
MapResult FieldTable<T>::setJson(T& obj, std::string_view name, const Json& value, MapMode mode) const {
    MapResult result;
    detail::ReadCtx ctx(mode, result);
    const Field* f = find(name);
    if (!f) {
        ctx.fail("no field " + std::string(name));
        return result;
    }
    ctx.pushName(f->name);
    f->ops->read(f->ptr(obj), value, ctx);
    ctx.pop();
    return result;
}

template <class T> bool FieldTable<T>::readInto(T& obj, const Json& j, detail::ReadCtx& ctx) const {
    if (!j.is_object()) return ctx.mismatch("object", j);
    const auto& members = j.get_ref<const Json::object_t&>();
    // Members usually come in declaration order: try the next field before the hash lookup.
    std::size_t next = 0;
    for (const auto& [key, value] : members) {
        const Field* f = nullptr;
        if (next < fields_.size() && fields_[next].name == key) {
            f = &fields_[next];
        } else {
            auto it = index_.find(std::string_view(key));
            if (it == index_.end()) continue;
            f = &fields_[it->second];
        }
        next = static_cast<std::size_t>(f - fields_.data()) + 1;
        ctx.pushName(f->name);
        bool ok = f->ops->read(f->ptr(obj), value, ctx);
        ctx.pop();
        if (!ok && ctx.strict()) return false;
    }
    return true;
}

template <class T> void FieldTable<T>::writeInto(const T& obj, Json& out) const {
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(fields_.size());
    for (const auto& f : fields_) {
        static_cast<Json::object_t::Container&>(members).emplace_back(std::string(f.name), nullptr);
        f.ops->write(f.address(obj), members.back().second);
    }
}

template <class V> std::optional<V> StaticFieldTable::get(std::string_view name) const {
    const Field* f = find(name);
    return f ? detail::getConverted<V>(f->ops, f->ptr) : std::nullopt;
}
template <class V> bool StaticFieldTable::set(std::string_view name, const V& value) const {
    const Field* f = find(name);
    return f && detail::setConverted<V>(f->ops, f->ptr, value);
}

} // namespace plat

// ---- declaration macros ----

#define PLAT_DETAIL_PARENS ()
#define PLAT_DETAIL_EXPAND(...)                                                                              \
    PLAT_DETAIL_EXPAND4(PLAT_DETAIL_EXPAND4(PLAT_DETAIL_EXPAND4(PLAT_DETAIL_EXPAND4(__VA_ARGS__))))
#define PLAT_DETAIL_EXPAND4(...)                                                                             \
    PLAT_DETAIL_EXPAND3(PLAT_DETAIL_EXPAND3(PLAT_DETAIL_EXPAND3(PLAT_DETAIL_EXPAND3(__VA_ARGS__))))
#define PLAT_DETAIL_EXPAND3(...)                                                                             \
    PLAT_DETAIL_EXPAND2(PLAT_DETAIL_EXPAND2(PLAT_DETAIL_EXPAND2(PLAT_DETAIL_EXPAND2(__VA_ARGS__))))
#define PLAT_DETAIL_EXPAND2(...)                                                                             \
    PLAT_DETAIL_EXPAND1(PLAT_DETAIL_EXPAND1(PLAT_DETAIL_EXPAND1(PLAT_DETAIL_EXPAND1(__VA_ARGS__))))
#define PLAT_DETAIL_EXPAND1(...) __VA_ARGS__
#define PLAT_DETAIL_FOR_EACH(m, t, ...)                                                                      \
    __VA_OPT__(PLAT_DETAIL_EXPAND(PLAT_DETAIL_FOR_EACH_HELPER(m, t, __VA_ARGS__)))
#define PLAT_DETAIL_FOR_EACH_HELPER(m, t, a, ...)                                                            \
    m(t, a) __VA_OPT__(PLAT_DETAIL_FOR_EACH_AGAIN PLAT_DETAIL_PARENS(m, t, __VA_ARGS__))
#define PLAT_DETAIL_FOR_EACH_AGAIN() PLAT_DETAIL_FOR_EACH_HELPER
#define PLAT_DETAIL_FIELD(T, f) ::plat::detail::makeField<T, &T::f>(#f),
#define PLAT_DETAIL_STATIC_FIELD(T, f) ::plat::detail::makeStaticField(#f, &T::f),

// Declares the field table of a record type, fields in declaration order. Use after the struct at
// namespace scope, in the record's own namespace (it is found by argument-dependent lookup); a
// nested struct is named with its class: PLAT_FIELDS(SdkBridge::MSG_STRUCT, cmd, data).
// Declare the tables of nested record types before the records that hold them.
#define PLAT_FIELDS(Type, ...)                                                                               \
    [[maybe_unused]] inline const ::plat::FieldTable<Type>& platFieldTable(const Type*) {                    \
        static const ::plat::FieldTable<Type> table{                                                         \
            PLAT_DETAIL_FOR_EACH(PLAT_DETAIL_FIELD, Type, __VA_ARGS__)};                                     \
        return table;                                                                                        \
    }

// Declares the table of a holder of static fields: PLAT_STATIC_FIELDS(Holder, a, b, c)
#define PLAT_STATIC_FIELDS(Type, ...)                                                                        \
    [[maybe_unused]] inline const ::plat::StaticFieldTable& platStaticFieldTable(const Type*) {              \
        static const ::plat::StaticFieldTable table{                                                         \
            PLAT_DETAIL_FOR_EACH(PLAT_DETAIL_STATIC_FIELD, Type, __VA_ARGS__)};                              \
        return table;                                                                                        \
    }
