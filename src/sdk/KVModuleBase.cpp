/*
 * Takes a module from start to its configured state and finds module classes by name. Actions that
 * arrive early wait in a queue, which setConfigSuccess empties after OnInitModule.
 */
#include "sdk/KVModuleBase.h"

#include "sdk/KVLog.h"
#include "sdk/KVModuleCDK.h"
#include "sdk/KVModuleDemo.h"
#include "sdk/KVStorageManager.h"

namespace KVSDK {

void KVModuleBase::setConfigSuccess(bool value) {
    if (configSuccess_) return;
    // The flag is set before the hook and the queue run, so actions handed in by them execute at
    // once.
    configSuccess_ = value;
    if (!value) return;
    OnInitModule();
    while (!initActionList.empty()) {
        Action a = std::move(initActionList.front());
        initActionList.erase(initActionList.begin());
        if (a) a();
    }
}

void KVModuleBase::OnInitWithAction(Action action) {
    if (configSuccess_) {
        if (action) action();
    } else {
        initActionList.push_back(std::move(action));
    }
}

void KVModuleBase::start(const std::string& fullName, const std::string& shortName) {
    className_ = fullName;
    shortName_ = shortName;
    KVLog::logInfo(KVModuleBase::TAG, fullName);
    InitModule();
}

void KVSdkModule::InitModule() {
    if (auto* storage = dynamic_cast<KVStorageInterface*>(this)) {
        // The delegate shares ownership with the module but points at its storage interface.
        // shared_from_this needs an existing shared_ptr owner, so InitModule cannot run from a
        // constructor.
        std::shared_ptr<KVStorageInterface> delegate(shared_from_this(), storage);
        KVStorageManager::setStorageDelegate(std::move(delegate), shortClassName());
    }
    InitSDKModule();
}

std::map<std::string, KVModuleRegistry::Entry>& KVModuleRegistry::rawTable() {
    static std::map<std::string, Entry> t;
    return t;
}

std::map<std::string, KVModuleRegistry::Entry>& KVModuleRegistry::table() {
    // Built-ins are added on the first lookup; add writes through rawTable, so registering does
    // not re-enter here.
    static bool builtIns = false;
    if (!builtIns) {
        builtIns = true;
        KVModuleDemo::registerClass();
        KVModuleCDK::registerClass();
    }
    return rawTable();
}

const KVModuleRegistry::Entry* KVModuleRegistry::find(const std::string& fullClassName) {
    auto& t = table();
    auto it = t.find(fullClassName);
    return it == t.end() ? nullptr : &it->second;
}

} // namespace KVSDK
