/*
 * Turns parsed JSON tables into typed containers, with one loader per table shape: an object of
 * rows, an object of row arrays, or a plain array of rows. A loader checks the shape, fills a
 * fresh row through parseRow, compares the row's key or index field with its place and then adds
 * it. Problems go to the shared CfgLoadCtx and the loop moves on, so one bad row does not stop the
 * rest. The visit and count templates walk the same three shapes.
 */
#pragma once
// Reading rows from the parsed JSON into the typed tables (used by the generated registry).
#include "core/CfgProblem.h"
#include "core/db_d.h"

#include "platform/data/Json.h"

namespace db_d {

using Json = plat::Json;

std::string_view jsonTypeName(const Json& v);

// Fills `row` from a JSON object; a field of the wrong type keeps its default.
void parseRow(Json& obj, const RowType& rt, void* row, const TableInfo& t, const std::string& rowName, CfgLoadCtx& ctx);
// Reports a row whose key field differs from the key it stands under.
void checkKeyField(const RowType& rt, const void* row, const TableInfo& t, const std::string& key,
                   const std::string& rowName, CfgLoadCtx& ctx);
void checkIndexField(const RowType& rt, const void* row, const TableInfo& t, int pos, const std::string& rowName,
                     CfgLoadCtx& ctx);
bool expectShape(const Json& v, bool object, const TableInfo& t, const std::string& rowName, CfgLoadCtx& ctx);

template <class T> void loadKeyed(MapBase<T>& m, Json& v, const TableInfo& t, CfgLoadCtx& ctx) {
    if (!expectShape(v, true, t, "", ctx)) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        if (!expectShape(it.value(), true, t, key, ctx)) continue;
        T row{};
        parseRow(it.value(), rowType<T>(), &row, t, key, ctx);
        checkKeyField(rowType<T>(), &row, t, key, key, ctx);
        // The keys of a JSON object are unique by now, so add refuses a key only when m already
        // held it before this load.
        if (!m.add(key, std::move(row))) ctx.report(std::string(t.name), key, "", "duplicate key; the first row is kept", false);
    }
}

template <class T> void loadGrouped(MapBase<ArrBase<T>>& m, Json& v, const TableInfo& t, CfgLoadCtx& ctx) {
    if (!expectShape(v, true, t, "", ctx)) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        Json& list = it.value();
        // expectShape would word this as a missing row object, since the row name would not be
        // empty, so the array test is written out here.
        if (!list.is_array()) {
            ctx.report(std::string(t.name), key, "", "expected an array of rows, found " + std::string(jsonTypeName(list)), true);
            continue;
        }
        ArrBase<T> arr;
        arr.reserve(list.size());
        int pos = 0;
        for (Json& rv : list) {
            std::string rowName = key + "[" + std::to_string(pos) + "]";
            // Counted before the shape check, so a skipped element still uses up its number: if
            // element 1 is bad, the next is still named "key[2]".
            ++pos;
            if (!expectShape(rv, true, t, rowName, ctx)) continue;
            T row{};
            parseRow(rv, rowType<T>(), &row, t, rowName, ctx);
            checkKeyField(rowType<T>(), &row, t, key, rowName, ctx);
            arr.add(std::move(row));
        }
        if (!m.add(key, std::move(arr))) ctx.report(std::string(t.name), key, "", "duplicate key; the first rows are kept", false);
    }
}

template <class T> void loadList(ArrBase<T>& a, Json& v, const TableInfo& t, CfgLoadCtx& ctx) {
    if (!expectShape(v, false, t, "", ctx)) return;
    a.reserve(v.size());
    int pos = 0;
    for (Json& rv : v) {
        std::string rowName = "[" + std::to_string(pos) + "]";
        if (expectShape(rv, true, t, rowName, ctx)) {
            T row{};
            parseRow(rv, rowType<T>(), &row, t, rowName, ctx);
            // a.count() is where the row will land, while pos is where it stood in the file. After
            // one skipped element, the row named "[2]" is checked against index 1.
            checkIndexField(rowType<T>(), &row, t, a.count(), rowName, ctx);
            a.add(std::move(row));
        }
        ++pos;
    }
}

template <class T> void visitKeyed(const MapBase<T>& m, const TableInfo& t, RowVisitor& v) {
    for (const auto& e : m) v.row(t, e.key, 0, &e.value);
}
template <class T> void visitGrouped(const MapBase<ArrBase<T>>& m, const TableInfo& t, RowVisitor& v) {
    for (const auto& e : m) {
        int pos = 0;
        for (const T& r : e.value) v.row(t, e.key, pos++, &r);
    }
}
template <class T> void visitList(const ArrBase<T>& a, const TableInfo& t, RowVisitor& v) {
    static const std::string empty;
    int pos = 0;
    for (const T& r : a) v.row(t, empty, pos++, &r);
}

template <class T> int rowCountOf(const MapBase<T>& m) { return m.count(); }
// Overload resolution prefers this more specialized template for grouped tables, so rows are
// counted rather than keys: groups of 3 and 2 rows give 5.
template <class T> int rowCountOf(const MapBase<ArrBase<T>>& m) {
    int n = 0;
    for (const auto& e : m) n += e.value.count();
    return n;
}
template <class T> int rowCountOf(const ArrBase<T>& a) { return a.count(); }

}  // namespace db_d
