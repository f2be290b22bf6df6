// The runtime's settings: the local configuration "cConfig" with the remote configuration laid
// over it key by key. Every class of the runtime reads its settings here.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/data/Json.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVSingleton.h"

namespace KVSDK {

class KVConfig : public KVSingleton<KVConfig> {
  public:
    static constexpr const char* TAG = "Base/KVConfig";
    static constexpr const char* CONFIG_FILE_NAME = "cConfig";

    void Init() override;

    // Typed reads of the merged configuration (each makes the configuration on first use).
    static std::optional<std::string> getStringValue(const std::string& key);
    static int32_t getIntValue(const std::string& key, int32_t def);
    static bool getBoolValue(const std::string& key, bool def);
    static std::optional<plat::Json> GetJsonData(const std::string& key);

    // Replaces the local configuration and merges again.
    static void setLocalJsonData(plat::Json value);
    // The local configuration alone ({} when none), for the settings no remote value may change.
    static const plat::Json& localJsonData();
    static std::string localJsonString();
    static std::string mergeJsonString();

    // Rebuilds the merged configuration from the local one and the remote one.
    void trimMergeJsonData();

  private:
    // What the reads see: the merge, the local configuration before it, {} before that.
    const plat::Json& current() const;

    std::optional<plat::Json> localJsonData_;
    std::optional<plat::Json> mergeJsonData_;
    KVEventCallBack onDidChange_;
};

} // namespace KVSDK
