// The game's facade over the SDK command protocol for everything that is not an ad: channel
// information and remote configuration, desktop shortcut, sharing, recording commands, cross-
// promotion, gift codes, purchases, the review request, the channel pages and leaving the game.
// All state is static.
#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "core/IEventListener.h"
#include "platform/data/Json.h"
#include "platform/scene/Component.h"
#include "services/SdkStruct.h"

using SdkStruct::JumpInfoData;
using SdkStruct::R_channelInfoResult;
using SdkStruct::R_getBaseChannelInfoResult;
using SdkStruct::R_getShortcutStateResult;
using SdkStruct::R_installShortcutResult;
using SdkStruct::R_jumpOtherGameNormal;
using SdkStruct::R_jumpOtherGameReward;
using SdkStruct::R_openJumpGame;
using SdkStruct::R_openPay;
using SdkStruct::R_PrePayResult;
using SdkStruct::R_recorderGameVideoResult;
using SdkStruct::R_shareGameVideoResult;
using SdkStruct::R_shareResult;
using SdkStruct::R_tesselInfoResult;

class mgrSdk : public plat::Component, public IEventListener {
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
    static constexpr const char* WAIT_PAY_GOODS_RESULT = "WAIT_PAY_GOODS_RESULT";
    static constexpr const char* CROSS_GAME_INDEX = "game407";

    // Seconds of unscaled time, counted only while the application is shown, after which a
    // purchase without a result gives the input back and an advert request without an answer
    // fails: one setting for both waits.
    static constexpr float kDefaultShownTimeout = 120.0f;
    static inline float shownTimeout = kDefaultShownTimeout;
    // Shown-time left of the purchase wait; empty when none is pending.
    static inline std::optional<float> payWaitLeft;
    // Between "SYS_HIDE" and "SYS_SHOW".
    static inline bool appHidden = false;

    static inline mgrSdk* Inst = nullptr;

    void onCreated() override;
    void onUpdate() override;
    void onDestroyed() override;
    bool isListenerValid() const override { return Inst == this; }

    // ---- requests ----
    static void getBaseChannelInfo();
    static void setVersion();
    static void recordGameVideo(const std::string& action, int durationTime);
    static void shareVideo(const std::string& userData, const std::string& videoTag);
    static void installShortcut(const std::string& userData);
    static void getShortcutState(const std::string& userData);
    static bool isInstallShortcut();
    static void openAdvancedSetting();
    static void exitGame();
    static void thirdExitGame();
    static void _exitGame();
    static void share(const std::string& userData);
    static bool canShare();
    static bool canRewardJumpOtherGame();
    static void openJump(const std::string& type, int count);
    static void jumpOtherGame(const std::string& gameIndex, const std::string& type,
                              const std::string& userData);
    static void openMoreWonderful();
    static void sendCDK(const std::string& cdkStr);
    static void openPay(const std::string& payId, const std::string& userData);
    static void startAllLaterMsg();
    static void openReview();

    // Applies remote configuration to db::tessel_db, rebuilds the ad settings, then announces
    // "SDK_TESSEL_CHANGED".
    static void hotfixTessel_V6(const std::string& jsonStr);

    // ---- answers ----
    static void onBaseChannelInfoResult_V6(const R_getBaseChannelInfoResult& r);
    static void onChannelInfoResult_V6(const R_channelInfoResult& r);
    static void onTesselInfoResult(const R_tesselInfoResult& r);
    static void onRecorderGameVideoResult(const R_recorderGameVideoResult& r);
    static void onShareGameVideoResult(const R_shareGameVideoResult& r);
    static void onInstallShortcutResult(const R_installShortcutResult& r);
    static void onGetShortcutStateResult(const R_getShortcutStateResult& r);
    static void onShareResult(const R_shareResult& r);
    static void onOpenJumpResult(const R_openJumpGame& r);
    static void onJumpOtherGameResult(const R_jumpOtherGameNormal& r);
    static void onJumpOtherGameRewardResult(const R_jumpOtherGameReward& r);
    static void onUseCDKResult(const plat::Json& data);
    static void onPayGoodsResult(const R_openPay& r);
    static void onBeforePayResult(const R_PrePayResult& r);

    // The gift code as every log shows it: its first two characters, then "***".
    static std::string maskCdk(const std::string& cdkStr);

    static void reset();
};
