// The client of the publisher's remote-configuration service: publishes the built-in defaults,
// asks the service for this game's settings once (again every 30 s after a failed attempt),
// converts the texts it gets by their key prefixes and announces each change on the SDK bus.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVSingleton.h"

class Timer;

namespace KVSDK {

class KVTessel : public KVSingleton<KVTessel> {
  public:
    static constexpr const char* TAG = "Base/KVTessel";
    static constexpr const char* CMD_SDK_TESSEL_WILL_CHANGE = "/sdk/tessel_will_change";
    static constexpr const char* CMD_SDK_TESSEL_DID_CHANGE = "/sdk/tessel_did_change";
    // Seconds between a failed attempt and the next one.
    static constexpr float RETRY_DELAY = 30.0f;

    using Callback = std::function<void(const std::string& tesselText)>;

    void Init() override;

    static void startWork();
    // Calls back with the merged configuration once the first outcome is known (at once if it is).
    static void getTrimTesselString(Callback callback);

    // Local configuration only: a remote value never changes them.
    static std::string tesselGameId();
    static std::string tesselChannelId();
    static std::string tesselVersion();

    static std::optional<plat::Json> GetJsonData(const std::string& key);
    static std::optional<std::string> getStringValue(const std::string& key);
    static bool getBoolValue(const std::string& key, bool def);
    static int32_t getIntValue(const std::string& key, int32_t def);

    static std::string mergeJsonString();
    static std::string localJsonString();
    static std::string serviceJsonString();

    static void setLocalJsonData(plat::Json value);
    static void setServiceJsonData(plat::Json value);
    static void setTrimedTessel(bool value);
    static bool trimedTessel();

    void trimMergeJsonData();

  private:
    void requestService();
    void onAnswer(bool ok, const std::string& text);
    void fail(const std::string& reason);
    // The address to ask, or "" with the reason in `why`.
    static std::string serviceAddress(std::string& why);

    plat::Json localJsonData_ = plat::Json::object();
    std::optional<plat::Json> serviceJsonData_;
    plat::Json mergeJsonData_ = plat::Json::object();
    bool trimedTessel_ = false;
    std::vector<Callback> callbackList_;
    std::shared_ptr<Timer> retry_;
};

} // namespace KVSDK
