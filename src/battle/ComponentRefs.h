// Template properties that name an object inside the instance, {"ref": id}: the object itself, or a
// component C on it. Each gives the (read, write) pair of a property table's `custom`.
#pragma once

#include <utility>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneObject.h"

template <class T> auto objRef(plat::ObjRef T::*member) {
    return std::pair{[member](T& c, const plat::TplJson& j, plat::PropertyContext& ctx) {
                         plat::SceneObject* o = plat::prop::readRef(j, ctx);
                         if (!o && !j.is_null()) return false;
                         c.*member = o ? o->ref() : plat::ObjRef();
                         return true;
                     },
                     [member](const T& c, plat::PropertyContext& ctx) {
                         return plat::prop::writeRef((c.*member).get(), ctx);
                     }};
}

template <class T, class C> auto compRef(plat::CompRef<C> T::*member) {
    return std::pair{[member](T& c, const plat::TplJson& j, plat::PropertyContext& ctx) {
                         plat::SceneObject* o = plat::prop::readRef(j, ctx);
                         if (!o && !j.is_null()) return false;
                         C* r = o ? o->getComponent<C>() : nullptr;
                         c.*member = r ? r->template refAs<C>() : plat::CompRef<C>();
                         return true;
                     },
                     [member](const T& c, plat::PropertyContext& ctx) {
                         C* r = (c.*member).get();
                         return plat::prop::writeRef(r ? &r->object() : nullptr, ctx);
                     }};
}
