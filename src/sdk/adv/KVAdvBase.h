// The base of an ad network module: lists its ad object classes and holds one object per class
// and argument, initialising each once the network is configured.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/KVModuleBase.h"
#include "sdk/adv/KVAdvObjectBase.h"

namespace KVSDK {

class KVAdvBase : public KVModuleBase {
  public:
    static constexpr const char* TAG = "Ad.KVAdvBase";
    ~KVAdvBase() override;

    // class full name -> argument -> object
    std::map<std::string, std::map<std::string, KVAdvObjectBase::Ptr>> bindAdvObjectCache;

    // The network's object classes, in order; none here.
    virtual std::vector<KVAdvObjectType> getTypesFromAdvObject() { return {}; }
    // Keeps the first object of a (class, argument); initialises it when the base is configured.
    void bindSubAdvObject(const KVAdvObjectBase::Ptr& obj);
    KVAdvObjectBase::Ptr boundObject(const std::string& className, const std::string& arg) const;

    // The ad base a module names: made, then started with InitModule.
    template <class T> static KVAdvBaseType typeOf(const std::string& fullName, const std::string& shortName) {
        KVAdvBaseType t;
        t.name = fullName;
        t.create = [fullName, shortName]() -> std::shared_ptr<KVModuleBase> {
            auto b = std::make_shared<T>();
            b->start(fullName, shortName);
            return b;
        };
        return t;
    }

  protected:
    void OnInitModule() override;
};

} // namespace KVSDK
