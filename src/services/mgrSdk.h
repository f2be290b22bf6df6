// The game's facade over the SDK command protocol. This holds what start-up needs: the base
// channel information, the channel capabilities and remote configuration, and the purchase
// results held back until the main scene is entered. All state is static.
#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "services/SdkStruct.h"

using SdkStruct::JumpInfoData;
using SdkStruct::R_channelInfoResult;
using SdkStruct::R_getBaseChannelInfoResult;
using SdkStruct::R_openPay;
using SdkStruct::R_PrePayResult;
using SdkStruct::R_tesselInfoResult;

class mgrSdk : public plat::Component {
  public:
    struct LaterMsg {
        std::string msgId;
        std::any data;
    };

    static inline bool isChnResult = false;
    static inline std::optional<R_getBaseChannelInfoResult> baseChannelInfo;
    static inline std::string uuid;
    static inline std::string h5_channel;
    static inline std::vector<JumpInfoData> _testJumpInfo;
    // Held purchase successes; null (for good) once released.
    static inline std::optional<std::vector<LaterMsg>> laterMsgList = std::vector<LaterMsg>{};
    static constexpr const char* RECORD_INSTALL_SHORTCUT = "RECORD_INSTALL_SHORTCUT";

    static inline mgrSdk* Inst = nullptr;

    void onCreated() override;
    void onDestroyed() override;

    static void getBaseChannelInfo();
    static void setVersion();
    static void startAllLaterMsg();
    // Applies remote configuration to db::tessel_db, then announces "SDK_TESSEL_CHANGED".
    static void hotfixTessel_V6(const std::string& jsonStr);

    // Handlers of the answers.
    static void onBaseChannelInfoResult_V6(const R_getBaseChannelInfoResult& r);
    static void onChannelInfoResult_V6(const R_channelInfoResult& r);
    static void onTesselInfoResult(const R_tesselInfoResult& r);
    static void onPayGoodsResult(const R_openPay& r);
    static void onBeforePayResult(const R_PrePayResult& r);

    static void reset();
};
