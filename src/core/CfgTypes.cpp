/*
 * Does the untyped part of loading: finding fields by name, checking and converting JSON values,
 * and copying rows between types. Rows pass through as void pointers, and the kind and ptr of a
 * FieldDesc say what type lies where, so a kind that did not match the member would lead to a
 * write through a wrong cast. parseRow takes each key through RowType::find and assignField, and
 * mismatches are collected by CfgLoadCtx::report, which also notes whether one was fatal.
 */
#include "core/CfgLoadImpl.h"

#include <limits>

namespace db_d {

std::string_view fieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Text: return "text";
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::Bool: return "bool";
        case FieldKind::TextArr: return "text[]";
        case FieldKind::IntArr: return "int[]";
        case FieldKind::FloatArr: return "float[]";
    }
    return "?";
}

// Tries the hinted slot, then scans from the start, so with unique names a wrong or too large hint
// costs time but does not change the result. The pointer aims into fields, which indexOf and
// parseRow rely on to compute an index.
const FieldDesc* RowType::find(std::string_view field, size_t hint) const {
    if (hint < fields.size() && fields[hint].name == field) return &fields[hint];
    for (const FieldDesc& d : fields)
        if (d.name == field) return &d;
    return nullptr;
}

int RowType::indexOf(std::string_view field) const {
    const FieldDesc* d = find(field);
    return d ? static_cast<int>(d - fields.data()) : -1;
}

// Fields that src lacks, or has with another kind, keep the value they already had in dst. The
// target's index serves as the hint, which pays off when both types declare their fields in a
// similar order.
void copyFieldsByName(const RowType& srcType, const void* src, const RowType& dstType, void* dst) {
    void* s = const_cast<void*>(src);
    for (const FieldDesc& d : dstType.fields) {
        const FieldDesc* sd = srcType.find(d.name, static_cast<size_t>(&d - dstType.fields.data()));
        // With equal kinds, the single switch on d.kind gives the right cast for both sides.
        if (!sd || sd->kind != d.kind) continue;
        switch (d.kind) {
            case FieldKind::Text: *static_cast<std::string*>(d.ptr(dst)) = *static_cast<std::string*>(sd->ptr(s)); break;
            case FieldKind::Int: *static_cast<int32_t*>(d.ptr(dst)) = *static_cast<int32_t*>(sd->ptr(s)); break;
            case FieldKind::Float: *static_cast<float*>(d.ptr(dst)) = *static_cast<float*>(sd->ptr(s)); break;
            case FieldKind::Bool: *static_cast<bool*>(d.ptr(dst)) = *static_cast<bool*>(sd->ptr(s)); break;
            case FieldKind::TextArr:
                *static_cast<std::vector<std::string>*>(d.ptr(dst)) = *static_cast<std::vector<std::string>*>(sd->ptr(s));
                break;
            case FieldKind::IntArr:
                *static_cast<std::vector<int32_t>*>(d.ptr(dst)) = *static_cast<std::vector<int32_t>*>(sd->ptr(s));
                break;
            case FieldKind::FloatArr:
                *static_cast<std::vector<float>*>(d.ptr(dst)) = *static_cast<std::vector<float>*>(sd->ptr(s));
                break;
        }
    }
}

// ---- loading ----

void CfgLoadCtx::report(std::string table, std::string row, std::string field, std::string message, bool fatal) {
    if (fatal) failed = true;
    problems.push_back(CfgProblem{std::move(table), std::move(row), std::move(field), std::move(message), fatal});
}

std::string CfgLoadCtx::describe(const CfgProblem& p) const {
    // With an empty file name, table "a", row "b[2]" and no field, the line reads "config: table
    // a, row b[2]: message".
    std::string s = file.empty() ? std::string("config") : file;
    if (!p.table.empty()) s += ": table " + p.table;
    if (!p.row.empty()) s += ", row " + p.row;
    if (!p.field.empty()) s += ", field " + p.field;
    s += ": " + p.message;
    return s;
}

std::string_view jsonTypeName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "object";
        case Json::value_t::array: return "array";
        case Json::value_t::string: return "text";
        case Json::value_t::boolean: return "bool";
        // Both integer types read as "int", so 3000000000 in an int field is reported as "expected
        // int, found int".
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "int";
        case Json::value_t::number_float: return "float";
        default: return "value";
    }
}

namespace {

// The parser stores non-negative integers as unsigned, so that branch compares as uint64_t, where
// a huge value cannot wrap to a negative one: 2147483647 passes and 2147483648 does not. Floats
// fail even when whole, such as 1.0.
bool isInt32(const Json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    if (v.is_number_integer()) {
        int64_t x = v.get<int64_t>();
        return x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max();
    }
    return false;
}

// Converts one value into the field; false when the value has the wrong type.
bool assignField(const FieldDesc& d, Json& v, void* row) {
    void* p = d.ptr(row);
    switch (d.kind) {
        case FieldKind::Text:
            // The string is moved out of the JSON, so the value must not be read again after a
            // success. The type test comes first, which leaves a refused value intact for the
            // caller's report.
            if (!v.is_string()) return false;
            *static_cast<std::string*>(p) = std::move(v.get_ref<std::string&>());
            return true;
        case FieldKind::Int:
            if (!isInt32(v)) return false;
            *static_cast<int32_t*>(p) = static_cast<int32_t>(v.get<int64_t>());
            return true;
        case FieldKind::Float:
            // Integers are accepted too: 3 becomes 3.0f.
            if (!v.is_number()) return false;
            *static_cast<float*>(p) = v.get<float>();
            return true;
        case FieldKind::Bool:
            if (!v.is_boolean()) return false;
            *static_cast<bool*>(p) = v.get<bool>();
            return true;
        case FieldKind::TextArr: {
            if (!v.is_array()) return false;
            // Every element is tested before out is cleared, so ["a", 1] leaves the default whole
            // instead of half replaced. The two number arrays work the same way.
            for (const Json& e : v)
                if (!e.is_string()) return false;
            auto& out = *static_cast<std::vector<std::string>*>(p);
            out.clear();
            out.reserve(v.size());
            for (Json& e : v) out.push_back(std::move(e.get_ref<std::string&>()));
            return true;
        }
        case FieldKind::IntArr: {
            if (!v.is_array()) return false;
            for (const Json& e : v)
                if (!isInt32(e)) return false;
            auto& out = *static_cast<std::vector<int32_t>*>(p);
            out.clear();
            out.reserve(v.size());
            for (const Json& e : v) out.push_back(static_cast<int32_t>(e.get<int64_t>()));
            return true;
        }
        case FieldKind::FloatArr: {
            if (!v.is_array()) return false;
            for (const Json& e : v)
                if (!e.is_number()) return false;
            auto& out = *static_cast<std::vector<float>*>(p);
            out.clear();
            out.reserve(v.size());
            for (const Json& e : v) out.push_back(e.get<float>());
            return true;
        }
    }
    return false;
}

}  // namespace

// Fields that obj does not mention raise no report and stay as the caller initialized them.
void parseRow(Json& obj, const RowType& rt, void* row, const TableInfo& t, const std::string& rowName, CfgLoadCtx& ctx) {
    size_t hint = 0;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const FieldDesc* d = rt.find(it.key(), hint);
        if (!d) {
            ctx.report(std::string(t.name), rowName, it.key(), "names no field; skipped", false);
            continue;
        }
        // The next key is expected in the next slot. With fields a, b, c and keys a, c: a sets the
        // hint to 1, c misses at 1, is found by the scan at 2 and sets the hint to 3, which is
        // past the end and makes find scan at once.
        hint = static_cast<size_t>(d - rt.fields.data()) + 1;
        if (!assignField(*d, it.value(), row)) {
            ctx.report(std::string(t.name), rowName, std::string(d->name),
                       "expected " + std::string(fieldKindName(d->kind)) + ", found " +
                           std::string(jsonTypeName(it.value())) + "; the default is kept",
                       false);
        }
    }
}

void checkKeyField(const RowType& rt, const void* row, const TableInfo& t, const std::string& key,
                   const std::string& rowName, CfgLoadCtx& ctx) {
    const FieldDesc* d = rt.find(t.keyField);
    // A key field that the row type lacks or that is not text goes unchecked. A row that omits it
    // in the JSON is compared by its default value.
    if (!d || d->kind != FieldKind::Text) return;
    const std::string& v = *static_cast<const std::string*>(d->ptr(const_cast<void*>(row)));
    if (v != key)
        ctx.report(std::string(t.name), rowName, std::string(t.keyField),
                   "key field is \"" + v + "\" but the row stands under \"" + key + "\"", false);
}

void checkIndexField(const RowType& rt, const void* row, const TableInfo& t, int pos, const std::string& rowName,
                     CfgLoadCtx& ctx) {
    const FieldDesc* d = rt.find(t.keyField);
    if (!d || d->kind != FieldKind::Int) return;
    int v = *static_cast<const int32_t*>(d->ptr(const_cast<void*>(row)));
    if (v != pos)
        ctx.report(std::string(t.name), rowName, std::string(t.keyField),
                   "index field is " + std::to_string(v) + " but the row stands at position " + std::to_string(pos), false);
}

bool expectShape(const Json& v, bool object, const TableInfo& t, const std::string& rowName, CfgLoadCtx& ctx) {
    if (object ? v.is_object() : v.is_array()) return true;
    // An empty rowName means the table itself is being checked, so callers checking a row pass its
    // name to get the right wording. Either way the problem is fatal.
    std::string what = rowName.empty() ? (object ? "expected an object of rows" : "expected an array of rows")
                                       : "expected a row object";
    ctx.report(std::string(t.name), rowName, "", what + ", found " + std::string(jsonTypeName(v)), true);
    return false;
}

const TableInfo* findTable(std::string_view name) {
    for (const TableInfo& t : allTables())
        if (t.name == name) return &t;
    return nullptr;
}

}  // namespace db_d
