// The device record: a uuid made once per installation and kept in the SDK storage, and the game's
// name and language from the configuration.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "sdk/KVSingleton.h"

namespace KVSDK {

class KVUserDevice : public KVSingleton<KVUserDevice> {
  public:
    static constexpr const char* TAG = "Tools/KVUserDevice";
    static constexpr const char* kUuidKey = "KVUserDevice_uuid";

    void Init() override;

    static std::string uuid();
    static std::string gameName();
    static std::string gameLanguage();

    // The configuration's text of a key, and the remote configuration's channel id; filled by
    // the configuration classes (empty: "" and "").
    static inline std::function<std::optional<std::string>(const std::string& key)> configText;
    static inline std::function<std::string()> tesselChannelId;

    std::string uuid_;
};

} // namespace KVSDK
