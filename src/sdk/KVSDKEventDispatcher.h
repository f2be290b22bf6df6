// The runtime's own event bus, apart from the game's: listeners by exact event name with integer
// priorities (highest first, then in registration order), stopping and once-listeners. Delivery
// is immediate and synchronous on the main thread. Payloads are JSON, null standing for none.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVSingleton.h"

namespace KVSDK {

class KVEvent {
  public:
    using CallBack = std::function<void(KVEvent&)>;

    // What the bus registers and compares: two wrappers around one callback are two listeners.
    class KVEventCallBack {
      public:
        explicit KVEventCallBack(CallBack cb) : callBack(std::move(cb)) {}
        void onCall(KVEvent& event) const {
            if (callBack) callBack(event);
        }
        CallBack callBack;
    };

    static constexpr int PRIORITY_ONE = 1;
    static constexpr int PRIORITY_TWO = 2;
    static constexpr int PRIORITY_NONE = -1;
    static constexpr int PRIORITY_DISABLE = -2;
    static constexpr const char* TEST_EVENT1 = "eventTest1";
    static constexpr const char* TEST_EVENT2 = "eventTest2";
    static constexpr const char* TEST_EVENT3 = "eventTest3";
    static constexpr const char* MC_SHOW_GAME_SDK_COMMUNICATIONS = "eventMcShowGameSdkCommunications";
    static constexpr const char* MODULE_CLOSE_ADV = "eventModuleCloseAdv";

    KVEvent(std::string eventName_, plat::Json param_ = nullptr)
        : eventName(std::move(eventName_)), param(std::move(param_)) {}

    void stopDispatch() { isStopDispacth = true; }
    // A null value does nothing; otherwise stores it and, unless bDonotStop, stops the delivery.
    void setReturnValue(plat::Json value, bool bDonotStop = false);
    const plat::Json& getReturnValue() const { return returnValue; }

    std::string eventName;
    plat::Json param;
    bool isStopDispacth = false;
    plat::Json returnValue;
};

using KVEventCallBack = std::shared_ptr<KVEvent::KVEventCallBack>;

// Wraps a callback for registration.
inline KVEventCallBack makeEventCallBack(KVEvent::CallBack cb) {
    return std::make_shared<KVEvent::KVEventCallBack>(std::move(cb));
}

// One registration.
struct KVEventListener {
    std::string eventName;
    int priority = 0;
    KVEventCallBack callBack;
    bool bOnce = false;
    bool isCall = false;
    bool removed = false; // taken out while a delivery held it
};

class KVSDKEventDispatcher : public KVSingleton<KVSDKEventDispatcher> {
  public:
    static constexpr const char* TAG = "KVSDKEventDispatcher";

    static KVSDKEventDispatcher& getInstance() { return Instance(); }

    bool addListener(const std::string& eventName, int priority, const KVEventCallBack& listener,
                     bool dispatchOnce);
    bool addEventListener(const std::string& eventName, int priority, const KVEventCallBack& listener) {
        return addListener(eventName, priority, listener, false);
    }
    bool addOnceEventListener(const std::string& eventName, int priority, const KVEventCallBack& listener) {
        return addListener(eventName, priority, listener, true);
    }

    // True when at least one listener was called.
    bool dispatchEvent(const std::string& eventName, const plat::Json& param = nullptr);
    bool dispatchEvent(KVEvent& event);
    // The event's return value at the end of the delivery; null without listeners or value.
    plat::Json dispatchWithReturn(const std::string& eventName, const plat::Json& data = nullptr);

    // False when the name has no listener; otherwise removes the registration of that wrapper
    // (when there is one) and returns true.
    bool removeEventListener(const std::string& eventName, const KVEventCallBack& listener);
    // False when the name has no listener; otherwise drops all of them.
    bool removeEvent(const std::string& eventName);
    bool hasEvent(const std::string& eventName) const;

  private:
    using List = std::vector<std::shared_ptr<KVEventListener>>;
    std::map<std::string, List, std::less<>> eventTable;
};

} // namespace KVSDK
