// What the channel can do, as its module declares it (`channel`), as the configuration allows it
// (`sdk`), and both together (`merge`, each capability ANDed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace KVSDK {

class KVChannelInfo {
  public:
    static constexpr const char* TAG = "Base/KVChannelInfo";
    enum class Type : int32_t { channel = 0, sdk = 1, merge = 2 };

    Type type = Type::channel;
    std::string channelUserId;
    std::string appName;
    std::string channelName;
    std::string platformVersionMessage;
    std::string equipmentModel;
    std::string osVersionMessage;
    int32_t cardType = 0;
    bool isLoginEnabled = false;
    bool isShareEnabled = false;
    bool isSupportRecordShare = false;
    bool isPayEnabled = false;
    bool isSupportVibrate = false;
    bool isSupportOpenUrl = false;
    bool isSupportFollowOfficialAccount = false;
    bool isSupportFavoriteGuide = false;
    bool isSupportInstallShortcut = false;
    // Statistics batches go out scrambled.
    bool isSupportQuorvaneEncrypt = true;

    // `channel`: a copy of the channel record; `sdk`: a copy of the SDK record; `merge`: the
    // channel record with the capabilities ANDed with the SDK's; anything else: none.
    static std::optional<KVChannelInfo> getTypeInfo(Type type);
    // The record channel modules write their capabilities and names into.
    static KVChannelInfo& channelInfo();

    static const char* typeName(Type type);

  private:
    explicit KVChannelInfo(Type t);
    // Reads the SDK capabilities from the configuration.
    void readCapabilities();
    static KVChannelInfo& sdkInfo();
    struct Records;
    static Records& records();
};

} // namespace KVSDK
