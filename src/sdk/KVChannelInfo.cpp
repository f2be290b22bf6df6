/*
 * Keeps two capability records, one written by the channel module and one read from the
 * configuration, and hands out copies of either or of their combination. Both records are made on
 * first use by records(), which also subscribes the SDK record to configuration changes. A runtime
 * reset drops them, and the next access builds them afresh.
 */
#include "sdk/KVChannelInfo.h"

#include <memory>

#include "sdk/KVConfig.h"
#include "sdk/KVLog.h"
#include "sdk/KVRuntime.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVTessel.h"
#include "sdk/KVTools.h"

namespace KVSDK {

struct KVChannelInfo::Records {
    // Made in this order: the channel's, then the SDK's.
    std::unique_ptr<KVChannelInfo> channel;
    // Refilled in place on each configuration change, so a copy taken earlier keeps its old
    // values.
    std::unique_ptr<KVChannelInfo> sdk;
    KVEventCallBack onDidChange;
};

KVChannelInfo::Records& KVChannelInfo::records() {
    static Records r;
    // The clear touches the records only: going through records() would make them again (and
    // read the configuration) while the runtime is being cleared.
    static const bool hooked = (KVRuntime::onReset([] {
                                    r.sdk.reset();
                                    r.channel.reset();
                                    r.onDidChange.reset();
                                }),
                                true);
    (void)hooked;
    // The channel pointer stands for the whole set, since the records are made and cleared
    // together.
    if (!r.channel) {
        r.channel.reset(new KVChannelInfo(Type::channel));
        r.sdk.reset(new KVChannelInfo(Type::sdk));
        // The callback holds a plain pointer to the SDK record, so the reset clears the two
        // together.
        KVChannelInfo* sdk = r.sdk.get();
        r.onDidChange = makeEventCallBack([sdk](KVEvent&) { sdk->readCapabilities(); });
        // KVConfig listens to the same event with the highest priority value, so the new settings
        // are merged before this listener reads them.
        KVSDKEventDispatcher::getInstance().addEventListener(KVTessel::CMD_SDK_TESSEL_DID_CHANGE, 1,
                                                             r.onDidChange);
        // The listener covers later changes; this call supplies the first values.
        sdk->readCapabilities();
    }
    return r;
}

const char* KVChannelInfo::typeName(Type type) {
    switch (type) {
    case Type::channel:
        return "channel";
    case Type::sdk:
        return "sdk";
    case Type::merge:
        return "merge";
    }
    // Reached by a number cast to Type that matches no enumerator.
    return "";
}

KVChannelInfo::KVChannelInfo(Type t)
    : type(t), equipmentModel(KVTools::CurrentDeviceModel()), osVersionMessage(KVTools::OperatingSystem()) {
    KVLog::logInfo(TAG, std::string("Init type:") + typeName(t));
}

// A capability is on at exactly 1; a missing key reads as 0 and is off. Login has no key and is
// set true, so in a merge the channel alone decides it.
void KVChannelInfo::readCapabilities() {
    auto on = [](const char* key) { return KVConfig::getIntValue(key, 0) == 1; };
    isLoginEnabled = true;
    isShareEnabled = on("i_sdk_share_mode");
    isSupportRecordShare = on("i_sdk_support_record_share");
    isPayEnabled = on("i_sdk_pay_mode");
    isSupportVibrate = on("i_sdk_phone_vibrate");
    isSupportOpenUrl = on("i_sdk_support_open_url");
    isSupportFollowOfficialAccount = on("i_sdk_support_offical_account");
    isSupportFavoriteGuide = on("i_sdk_support_favorite_guide");
    isSupportInstallShortcut = on("i_sdk_installShortcut_mode");
}

KVChannelInfo& KVChannelInfo::channelInfo() {
    return *records().channel;
}

KVChannelInfo& KVChannelInfo::sdkInfo() {
    return *records().sdk;
}

std::optional<KVChannelInfo> KVChannelInfo::getTypeInfo(Type type) {
    switch (type) {
    case Type::channel:
        return channelInfo();
    case Type::sdk:
        return sdkInfo();
    case Type::merge: {
        // Starting from a copy leaves the shared channel record untouched. Names, cardType and
        // isSupportQuorvaneEncrypt come from the channel; the nine flags below need both sides.
        // For example, pay enabled by the channel but with i_sdk_pay_mode at 0 comes out false.
        KVChannelInfo m = channelInfo();
        const KVChannelInfo& s = sdkInfo();
        m.type = Type::merge;
        m.isLoginEnabled = m.isLoginEnabled && s.isLoginEnabled;
        m.isShareEnabled = m.isShareEnabled && s.isShareEnabled;
        m.isSupportRecordShare = m.isSupportRecordShare && s.isSupportRecordShare;
        m.isPayEnabled = m.isPayEnabled && s.isPayEnabled;
        m.isSupportVibrate = m.isSupportVibrate && s.isSupportVibrate;
        m.isSupportOpenUrl = m.isSupportOpenUrl && s.isSupportOpenUrl;
        m.isSupportFollowOfficialAccount =
            m.isSupportFollowOfficialAccount && s.isSupportFollowOfficialAccount;
        m.isSupportFavoriteGuide = m.isSupportFavoriteGuide && s.isSupportFavoriteGuide;
        m.isSupportInstallShortcut = m.isSupportInstallShortcut && s.isSupportInstallShortcut;
        return m;
    }
    }
    // The switch has no default, so an unknown value ends here and the caller gets an empty
    // optional.
    KVLog::logWarning(TAG, "getTypeInfo: unknown type " + std::to_string(static_cast<int32_t>(type)));
    return std::nullopt;
}

} // namespace KVSDK
