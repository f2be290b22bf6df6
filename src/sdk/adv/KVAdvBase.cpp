/*
 * Holds an ad network's objects by class name and argument and marks them as configured in either
 * order of events: objects bound early are marked by OnInitModule, later ones while they are being
 * bound.
 */
#include "sdk/adv/KVAdvBase.h"

#include "sdk/KVLog.h"

namespace KVSDK {

KVAdvBase::~KVAdvBase() {
    // A held request's handlers may hold the objects; let them go with the base.
    for (auto& [cls, byArg] : bindAdvObjectCache)
        for (auto& [arg, obj] : byArg)
            if (obj) obj->releaseDele();
}

void KVAdvBase::bindSubAdvObject(const KVAdvObjectBase::Ptr& obj) {
    if (!obj) return;
    auto& byArg = bindAdvObjectCache[obj->className()];
    if (byArg.count(obj->arg()) == 0) byArg[obj->arg()] = obj;
    // An object bound after OnInitModule has run would otherwise not be marked.
    if (configSuccess() && !obj->adBaseConfigSuccess()) obj->setAdBaseConfigSuccess(true);
}

KVAdvObjectBase::Ptr KVAdvBase::boundObject(const std::string& className, const std::string& arg) const {
    auto c = bindAdvObjectCache.find(className);
    if (c == bindAdvObjectCache.end()) return nullptr;
    auto o = c->second.find(arg);
    return o == c->second.end() ? nullptr : o->second;
}

void KVAdvBase::OnInitModule() {
    // Copied: initAdv may bind more objects.
    std::vector<KVAdvObjectBase::Ptr> all;
    for (auto& [cls, byArg] : bindAdvObjectCache)
        for (auto& [arg, obj] : byArg)
            all.push_back(obj);
    // Checked again here because an object may have been marked already when it was bound.
    for (auto& obj : all)
        if (obj && !obj->adBaseConfigSuccess()) obj->setAdBaseConfigSuccess(true);
}

} // namespace KVSDK
