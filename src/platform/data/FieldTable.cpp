/*
 * Builds the error reports for reading Json into fields, and looks up, reads and writes static
 * variables by name. A read pushes a path segment before descending into a value and pops it
 * afterwards; a failure in between turns the current stack into text and appends it to the
 * caller's MapResult. StaticFieldTable keeps its fields in declaration order beside a name index,
 * and passes each variable's address to the type-erased operations of its value type.
 */
#include "platform/data/FieldTable.h"

#include <charconv>
#include <cstring>

namespace plat {

const char* fieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Bool:
        return "bool";
    case FieldKind::Int32:
        return "int32";
    case FieldKind::Int64:
        return "int64";
    case FieldKind::Int:
        return "integer";
    case FieldKind::Float:
        return "float";
    case FieldKind::Double:
        return "double";
    case FieldKind::String:
        return "string";
    case FieldKind::OptString:
        return "string or null";
    case FieldKind::Optional:
        return "optional";
    case FieldKind::Enum:
        return "enum";
    case FieldKind::Vector:
        return "array";
    case FieldKind::Record:
        return "record";
    case FieldKind::Map:
        return "map";
    case FieldKind::Json:
        return "json";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "?";
}

// An error with an empty path contributes its message alone, without a leading colon.
std::string MapResult::describe() const {
    std::string out;
    for (const auto& e : errors) {
        if (!out.empty()) out += "; ";
        if (!e.path.empty()) {
            out += e.path;
            out += ": ";
        }
        out += e.message;
    }
    return out;
}

namespace detail {

const char* jsonTypeName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer";
    case Json::value_t::number_float:
        return "float";
    case Json::value_t::string:
        return "string";
    case Json::value_t::array:
        return "array";
    case Json::value_t::object:
        return "object";
    default:
        return "invalid";
    }
}

bool ReadCtx::mismatch(const char* expected, const Json& got) {
    std::string msg = "expected ";
    msg += expected;
    msg += ", got ";
    msg += jsonTypeName(got);
    return fail(std::move(msg));
}

// The path is captured here, so call this before popping the segment of the failing value. The
// constant false lets a codec report and return in one statement.
bool ReadCtx::fail(std::string message) {
    result_.ok = false;
    result_.errors.push_back(MapError{path(), std::move(message)});
    return false;
}

// Names are joined by dots, while an index attaches directly: rows, h1, 2 gives "rows.h1[2]", and
// a leading index gives "[2].hp".
std::string ReadCtx::path() const {
    std::string out;
    for (const auto& s : stack_) {
        if (s.isIndex) {
            out += '[';
            out += std::to_string(s.index);
            out += ']';
        } else {
            if (!out.empty()) out += '.';
            out += s.name;
        }
    }
    return out;
}

std::string_view composeName(char* buf, std::size_t size, std::string_view prefix, int64_t number) {
    // The longest int64_t text takes 20 characters, sign included, so this check guarantees that
    // to_chars succeeds. A 96-byte buffer accepts prefixes up to 75 bytes.
    if (prefix.size() + 21 > size) return {};
    std::memcpy(buf, prefix.data(), prefix.size());
    auto r = std::to_chars(buf + prefix.size(), buf + size, number);
    return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

} // namespace detail

// The index keys are views of the field names, so that text must outlive the table. For a
// duplicate name, emplace keeps the first position.
StaticFieldTable::StaticFieldTable(std::initializer_list<Field> fields) : fields_(fields) {
    index_.reserve(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i)
        index_.emplace(fields_[i].name, static_cast<uint32_t>(i));
}

std::optional<std::size_t> StaticFieldTable::indexOf(std::string_view name) const {
    auto it = index_.find(name);
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::size_t> StaticFieldTable::indexOf(std::string_view prefix, int64_t number) const {
    char buf[96];
    std::string_view name = detail::composeName(buf, sizeof buf, prefix, number);
    // A successful composition has at least one digit, so an empty view can only mean the prefix
    // was too long.
    if (name.empty()) return indexOf(std::string(prefix) + std::to_string(number));
    return indexOf(name);
}

const StaticFieldTable::Field* StaticFieldTable::find(std::string_view name) const {
    auto i = indexOf(name);
    return i ? &fields_[*i] : nullptr;
}

MapResult StaticFieldTable::setJson(std::string_view name, const Json& value, MapMode mode) const {
    MapResult result;
    detail::ReadCtx ctx(mode, result);
    const Field* f = find(name);
    if (!f) {
        // No segment is pushed yet, so this error carries an empty path.
        ctx.fail("no field " + std::string(name));
        return result;
    }
    ctx.pushName(f->name);
    f->ops->read(f->ptr, value, ctx);
    ctx.pop();
    return result;
}

Json StaticFieldTable::toJson() const {
    Json out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(fields_.size());
    for (const auto& f : fields_) {
        // Appending through the base container skips the search for an existing key; the null
        // placeholder is then filled in place.
        static_cast<Json::object_t::Container&>(members).emplace_back(std::string(f.name), nullptr);
        f.ops->write(f.ptr, members.back().second);
    }
    return out;
}

} // namespace plat
