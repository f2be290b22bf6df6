/*
 * Keeps a table of callbacks that a page's script can call by key. registerCallback wraps a typed
 * function in an action that checks its arguments, and add stores it under a fresh key.
 * recieveFromJS later finds the entry, converts the JSON values to Value alternatives, runs the
 * action and drops the entry unless it is permanent. The table and the key counter live in the
 * component behind Instance, so startWork has to run before anything is registered.
 */
#include "sdk/KVJSBridge.h"

#include <limits>

#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "sdk/KVLog.h"
#include "sdk/KVRuntime.h"

namespace KVSDK {

namespace {
[[maybe_unused]] const bool kResetHooked = (KVRuntime::onReset([] { KVJSBridge::Instance = nullptr; }), true);
} // namespace

void KVJSBridge::startWork() {
    KVLog::logInfo(TAG, "startWork");
    if (Instance) return;
    plat::Engine* e = plat::Engine::current();
    // Without a live world there is nowhere to put the object; Instance stays null and a later
    // call can try again.
    if (!e || !e->worldIfAlive()) return;
    plat::World& w = e->world();
    plat::SceneObject* obj = w.createObject(kObjectName);
    w.dontDestroyOnLoad(obj);
    Instance = obj->getOrAddComponent<KVJSBridge>();
}

void KVJSBridge::onCreated() {
    registerMessage(kMethod, [this](const std::string& text) { recieveFromJS(text); });
}

void KVJSBridge::onDestroyed() {
    if (Instance == this) Instance = nullptr;
}

// An empty string means nothing was registered. The counter rises before use, so the first key of
// a new bridge is "KVJSBridge_key:1".
std::string KVJSBridge::add(JSBridgeItem item) {
    if (!Instance) {
        KVLog::logError(TAG, "registerCallback before startWork");
        return "";
    }
    ++Instance->code;
    item.key = kKeyPrefix + std::to_string(Instance->code);
    // The key is copied first because item, with its own key, is moved into the table on the next
    // line.
    std::string key = item.key;
    Instance->callBackDic[key] = std::move(item);
    return key;
}

void KVJSBridge::removeCallback(const std::string& key) {
    if (Instance) Instance->callBackDic.erase(key);
}

bool KVJSBridge::hasCallback(const std::string& key) {
    return Instance && Instance->callBackDic.count(key) > 0;
}

std::string KVJSBridge::describe(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return plat::dumpJson(plat::Json(d)); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
    };
    return std::visit(V{}, v);
}

void KVJSBridge::warnType(const Value& v) {
    KVLog::logWarning(TAG, "args type not matching:" + describe(v));
}

// A message rejected before the action runs leaves its callback registered, so the script can
// still answer with a correct one.
void KVJSBridge::recieveFromJS(const std::string& jsonStr) {
    std::string why;
    std::optional<plat::Json> root = plat::readOutsideJson(jsonStr, why);
    if (!root || !root->is_object()) {
        KVLog::logError(TAG, "recieveFromJS not JSON: " + (root ? std::string("not an object") : why));
        return;
    }
    std::string key;
    // A missing or non-text key leaves the string empty, which the test below treats like an
    // unknown key.
    if (auto k = root->find("key"); k != root->end() && k->is_string()) key = k->get<std::string>();
    auto it = callBackDic.find(key);
    if (key.empty() || it == callBackDic.end()) {
        KVLog::logWarning(TAG, "recieveFromJS not contain key:" + key);
        return;
    }
    auto vals = root->find("values");
    if (vals == root->end() || !vals->is_array()) {
        KVLog::logWarning(TAG, "recieveFromJS values:" + key);
        return;
    }
    std::vector<Value> values;
    for (const plat::Json& j : *vals) {
        if (j.is_string())
            values.emplace_back(j.get<std::string>());
        else if (j.is_boolean())
            values.emplace_back(j.get<bool>());
        else if (j.is_number_integer()) {
            // Unsigned values beyond the int64_t range, such as 9223372036854775808, become
            // double, because reading them as int64_t would change their value.
            if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
                values.emplace_back(static_cast<double>(j.get<uint64_t>()));
            else {
                // The size of the number picks the alternative: 5 becomes int32_t and 3000000000
                // becomes int64_t. take compares alternatives exactly and does not widen.
                int64_t v = j.get<int64_t>();
                if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                    values.emplace_back(static_cast<int32_t>(v));
                else
                    values.emplace_back(v);
            }
        } else if (j.is_number_float())
            values.emplace_back(j.get<double>());
        else if (j.is_null())
            values.emplace_back(std::monostate{});
        else {
            // No parameter takes an array or an object.
            KVLog::logWarning(TAG, "args type not matching:" + plat::dumpJson(j));
            return;
        }
    }
    // The action indexes values up to its parameter count without a bounds check, so this
    // comparison has to come first. A null counts as a value.
    if (values.size() != it->second.arity) {
        KVLog::logWarning(TAG, "args size not matching:" + key);
        return;
    }
    // The callback may change the table: keep what is needed.
    auto action = it->second.action;
    bool allTime = it->second.allTime;
    bool called = false;
    // An exception stops here instead of reaching the engine's message delivery. A callback that
    // threw counts as called, so a one-time entry is used up.
    try {
        called = action && action(values);
    } catch (...) {
        plat::logException("KVJSBridge callback " + key, std::current_exception());
        called = true;
    }
    // Erasing by key is harmless if the callback already removed its own entry, where the old
    // iterator would be invalid. A type mismatch leaves called false and keeps the entry.
    if (called && !allTime) callBackDic.erase(key);
}

} // namespace KVSDK
