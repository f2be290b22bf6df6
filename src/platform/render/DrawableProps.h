// Template properties shared by every drawable: "sortingLayer" (a value or a layer name) and
// "sortingOrder".
#pragma once

#include "platform/render/Drawable.h"
#include "platform/scene/ComponentRegistry.h"

namespace plat {

// T needs the sortingLayer and sortingOrder members of Drawable. The table is returned by value,
// so each caller gets its own copy to extend.
template <class T> PropertyTable<T> drawableProps() {
    PropertyTable<T> t;
    // The value is written back as a number, so a layer given by name comes out as its order
    // value.
    t.custom(
        "sortingLayer",
        [](T& d, const TplJson& j, PropertyContext&) {
            if (j.is_number_integer()) {
                d.sortingLayer = j.get<int32_t>();
                return true;
            }
            if (j.is_string())
                if (auto v = SortingLayers::valueOf(j.get<std::string>())) {
                    d.sortingLayer = *v;
                    return true;
                }
            return false;
        },
        [](const T& d, PropertyContext&) { return TplJson(d.sortingLayer); });
    t.custom(
        "sortingOrder",
        [](T& d, const TplJson& j, PropertyContext&) {
            if (!j.is_number_integer()) return false;
            d.sortingOrder = j.get<int32_t>();
            return true;
        },
        [](const T& d, PropertyContext&) { return TplJson(d.sortingOrder); });
    return t;
}

} // namespace plat
