// The runtime's entry: starts the runtime's services, loads the configured channel modules one
// after another, turns every request text into an event on the SDK bus and hands every reply text
// to the game, most of them through a queue that opens at "/c/setVersion".
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVModuleBase.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVSingleton.h"
#include "sdk/KVTimer.h"

namespace KVSDK {

class KVSdkManager : public KVDDOLSingleton<KVSdkManager> {
  public:
    static constexpr const char* TAG = "Base/KVSdkManager";
    static constexpr float FLUSH_INTERVAL = 0.05f;
    static constexpr std::size_t kCommunicationLogCap = 200;
    static constexpr const char* kNoModuleList =
        "There are not module_list in config, please check out the package configuration";

    using BoolCallback = std::function<void(bool)>;
    using TextCallback = std::function<void(const std::string&)>;

    static void Init(BoolCallback callback, TextCallback resCallback);
    static void JsonAPI(const std::string& requestS);
    // data none: the empty object.
    static void SendMsgToGame(const std::string& cmd, const std::optional<plat::Json>& data, bool lineUp);
    static std::vector<KVAdvBaseType> getAllAdvBaseTypes();
    static void CacheCommunicationLog(const std::string& requestS);

    // The reply records.
    static plat::Json baseChannelRecord();
    static plat::Json channelRecord(const std::string& tesselText);
    static plat::Json tesselRecord(const std::string& tesselText);
    // From an ad item: its state (2 = success), advId, tag and request data.
    static plat::Json openResultRecord(int32_t state, const std::string& advId, const std::string& tag,
                                       const plat::Json& requestData);
    static plat::Json closeRecord(const plat::Json& requestData);
    // A gift code as the logs show it: its first two characters and "***".
    static std::string maskCode(const std::string& code);

    // Read by tests and tools.
    static bool isSetVersion();
    static std::vector<plat::Json> communicationLog();
    static std::vector<std::shared_ptr<KVModuleBase>> modules();

    void onCreated() override;
    void onAppFocus(bool focused) override;

  private:
    static void InitModuleClass(std::function<void()> success);
    void InitModuleInstance(std::vector<std::pair<std::string, const KVModuleRegistry::Entry*>> rest,
                            std::function<void()> success);
    void onAllModules();
    void flush();
    void deliver(const std::string& text);
    void registerAfterSetVersion();
    void addListener(const std::string& name, KVEvent::CallBack cb);

    bool isSetVersion_ = false;
    TextCallback responeCallback;
    std::deque<std::string> responseCacheList;
    std::deque<plat::Json> communicationLogList;
    std::vector<std::shared_ptr<KVModuleBase>> moduleObjectCache;
    std::vector<KVEventCallBack> listeners_;
    std::shared_ptr<KVTimer> flushTimer_;
};

} // namespace KVSDK
