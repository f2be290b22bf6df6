// Typed callbacks for a page's script: engine code registers a callback and gets a key, the script
// answers with {"key", "values": [...]} through the engine message "recieveFromJS" of the object
// "KVJSBridge", and the bridge checks the values against the callback's parameters and calls it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/scene/Component.h"

namespace KVSDK {

class KVJSBridge : public plat::Component {
  public:
    static constexpr const char* TAG = "KVJSBridge";
    static constexpr const char* kObjectName = "KVJSBridge";
    static constexpr const char* kMethod = "recieveFromJS";
    static constexpr const char* kKeyPrefix = "KVJSBridge_key:";

    // One converted value; monostate for JSON null.
    using Value = std::variant<std::monostate, std::string, int32_t, int64_t, double, bool>;

    struct JSBridgeItem {
        std::string key;
        std::size_t arity = 0;
        // Checks each value's type and calls; false (after the warning) when a type differs.
        std::function<bool(const std::vector<Value>&)> action;
        bool allTime = false;
    };

    static inline KVJSBridge* Instance = nullptr;

    static void startWork();
    // Callbacks of 0 to 4 parameters, each std::optional of text, int32_t, int64_t, double or bool.
    template <class... Args>
    static std::string registerCallback(std::type_identity_t<std::function<void(std::optional<Args>...)>> action,
                                        bool allTime);
    static void removeCallback(const std::string& key);
    static bool hasCallback(const std::string& key);

    void recieveFromJS(const std::string& jsonStr);

    void onCreated() override;
    void onDestroyed() override;

  private:
    static std::string add(JSBridgeItem item);
    static std::string describe(const Value& v);
    template <class T> static bool take(const Value& v, std::optional<T>& out) {
        if (std::holds_alternative<std::monostate>(v)) return true;
        if (!std::holds_alternative<T>(v)) return false;
        out = std::get<T>(v);
        return true;
    }
    static void warnType(const Value& v);

    int32_t code = 0;
    std::map<std::string, JSBridgeItem> callBackDic;
};

// An empty component of the bridge's family.
class ScriptBridgeStub : public plat::Component {};

template <class... Args>
std::string KVJSBridge::registerCallback(std::type_identity_t<std::function<void(std::optional<Args>...)>> action,
                                         bool allTime) {
    static_assert(sizeof...(Args) <= 4, "at most four parameters");
    static_assert(((std::is_same_v<Args, std::string> || std::is_same_v<Args, int32_t> ||
                    std::is_same_v<Args, int64_t> || std::is_same_v<Args, double> || std::is_same_v<Args, bool>) &&
                   ...),
                  "parameters are text, int32_t, int64_t, double or bool");
    JSBridgeItem item;
    item.arity = sizeof...(Args);
    item.allTime = allTime;
    item.action = [action = std::move(action)](const std::vector<Value>& values) -> bool {
        std::tuple<std::optional<Args>...> args;
        bool ok = true;
        std::size_t i = 0;
        std::apply(
            [&](auto&... a) {
                ((ok = ok && (take(values[i], a) || (warnType(values[i]), false)), ++i), ...);
            },
            args);
        if (!ok) return false;
        if (action) std::apply(action, std::move(args));
        return true;
    };
    return add(std::move(item));
}

} // namespace KVSDK
