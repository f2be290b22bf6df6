// Records of the SDK command protocol: requests C_*, results R_*, their nested records, and the
// small game-side records that travel with SDK events. Field names are the member names of the
// message's "data"; declaration order is the written member order. Texts are null until set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/FieldTable.h"
#include "platform/data/Json.h"

namespace SdkStruct {

using plat::OptString;

// ---- nested records ----

struct NativeData {
    OptString url; // the ad's image address (or a UI resource after the image check)
    OptString desc;
    OptString title;
    OptString targetTitle; // caption of the call-to-action button
};
PLAT_FIELDS(NativeData, url, desc, title, targetTitle)

struct JumpInfoData {
    OptString index; // the other game's id
    OptString url;   // its icon
    bool bReceived = false;
    std::vector<std::vector<int32_t>> rewards; // [item id, amount]
};
PLAT_FIELDS(JumpInfoData, index, url, bReceived, rewards)

// One entry of a gift-code answer (the handler reads the entries as dynamic values).
struct CdkItem {
    int32_t goodsid = 0;
    int32_t count = 0;
};
PLAT_FIELDS(CdkItem, goodsid, count)

// ---- requests ----

struct C_recorderGameVideo {
    OptString action;          // "start" or "stop"
    float durationTime = 0.0f; // seconds the recording may last
};
PLAT_FIELDS(C_recorderGameVideo, action, durationTime)

struct C_shareGameVideo {
    OptString userData;
    OptString videoTag;
};
PLAT_FIELDS(C_shareGameVideo, userData, videoTag)

// Also the record of "/c/getShortcutState".
struct C_installShortcut {
    OptString userData;
};
PLAT_FIELDS(C_installShortcut, userData)

struct C_openAdv {
    OptString advId;
    OptString userData; // serialised AdvUserData
    OptString tag;
};
PLAT_FIELDS(C_openAdv, advId, userData, tag)

struct C_closeAdv {
    OptString advId;
    OptString userData;
};
PLAT_FIELDS(C_closeAdv, advId, userData)

struct C_closeNativeAdv {
    OptString advId;
    int32_t closeType = 0; // 1 closed by the player, 0 by the game
    OptString userData;
};
PLAT_FIELDS(C_closeNativeAdv, advId, closeType, userData)

struct C_clickNativeAdv {
    OptString advId;
    OptString userData;
    OptString tag;
};
PLAT_FIELDS(C_clickNativeAdv, advId, userData, tag)

// The game sets only userData; the SDK chooses the share content.
struct C_openShare {
    OptString title;
    OptString content;
    OptString imagePath;
    OptString url;
    OptString userData;
};
PLAT_FIELDS(C_openShare, title, content, imagePath, url, userData)

struct C_openJumpGame {
    OptString gameIndex; // "game407"
    OptString type;      // "reward" or "single"
    int32_t count = 0;
};
PLAT_FIELDS(C_openJumpGame, gameIndex, type, count)

// Sent by the facade as "/c/jumpOtherGame".
struct C_jumpOtherGame {
    OptString gameIndex;
    OptString type;
    OptString userData;
};
PLAT_FIELDS(C_jumpOtherGame, gameIndex, type, userData)

struct C_useCdkey {
    OptString userId;
    OptString cdkStr;
    OptString channelId; // always "0"
};
PLAT_FIELDS(C_useCdkey, userId, cdkStr, channelId)

struct C_openPay {
    OptString payId;
    OptString userData; // the goods id
};
PLAT_FIELDS(C_openPay, payId, userData)

// ---- results ----

struct R_channelInfoResult {
    bool isAbout = false;
    bool isThirdExit = false;
    bool isShareEnabled = false;
    bool isPayEnabled = false;
    bool isKVMoreGame = false;
    bool isUseSdkRank = false;
    bool isWebView = false;
    bool isShowUrlAdIcon = false;
    bool isSupportRecordShare = false;
    bool isSupportInstallShortcut = false;
    bool isSupportFindMinigames = false;
    bool isSupportRecommendationBtn = false;
    bool is4399Watermark = false;
    bool isJumpLeisureEnabled = false;
    bool isSupportFollowOfficialAccount = false;
    bool isSupportFavoriteGuide = false;
    bool isShowAgeLevelInfo = false;
    OptString ageLevelInfo;
    OptString appName;
    OptString findMinigamesImageUrl;
    OptString uuid;
    OptString tesselInfo; // remote configuration as a JSON object text
    std::vector<JumpInfoData> jumpInfo;
};
PLAT_FIELDS(R_channelInfoResult, isAbout, isThirdExit, isShareEnabled, isPayEnabled, isKVMoreGame,
            isUseSdkRank, isWebView, isShowUrlAdIcon, isSupportRecordShare, isSupportInstallShortcut,
            isSupportFindMinigames, isSupportRecommendationBtn, is4399Watermark, isJumpLeisureEnabled,
            isSupportFollowOfficialAccount, isSupportFavoriteGuide, isShowAgeLevelInfo, ageLevelInfo, appName,
            findMinigamesImageUrl, uuid, tesselInfo, jumpInfo)

struct R_getBaseChannelInfoResult {
    OptString gameName;
    OptString gameLanguage; // "zh-cn", "en"...
    OptString channelName;
    OptString appName;
    bool isShowLicenceInfo = false;
    OptString licenceInfo;
    bool isShowAgeLevelInfo = false;
    OptString ageLevelInfo;
};
PLAT_FIELDS(R_getBaseChannelInfoResult, gameName, gameLanguage, channelName, appName, isShowLicenceInfo,
            licenceInfo, isShowAgeLevelInfo, ageLevelInfo)

struct R_tesselInfoResult {
    OptString tesselInfo;
};
PLAT_FIELDS(R_tesselInfoResult, tesselInfo)

struct R_recorderGameVideoResult {
    int32_t code = 0;
};
PLAT_FIELDS(R_recorderGameVideoResult, code)

struct R_shareGameVideoResult {
    int32_t code = 0;
    OptString userData;
};
PLAT_FIELDS(R_shareGameVideoResult, code, userData)

struct R_installShortcutResult {
    OptString userData;
    OptString msg;
    int32_t code = 0; // 1 or 2: success
};
PLAT_FIELDS(R_installShortcutResult, userData, msg, code)

struct R_getShortcutStateResult {
    int32_t code = 0;
    int32_t state = 0; // 1: the channel supports the desktop shortcut
    bool bHasPrompt = false;
    OptString userData;
};
PLAT_FIELDS(R_getShortcutStateResult, code, state, bHasPrompt, userData)

struct R_openAdvResult {
    int32_t code = 0; // 1 shown, 0 failed
    OptString userData;
    OptString msg;
};
PLAT_FIELDS(R_openAdvResult, code, userData, msg)

struct R_openNativeAdvResult {
    int32_t code = 0; // 1 loaded
    OptString userData;
    OptString msg;
    std::optional<NativeData> nativeData; // empty: the SDK sent no contents
};
PLAT_FIELDS(R_openNativeAdvResult, code, userData, msg, nativeData)

struct R_clickNativeAdvResult {};
PLAT_FIELDS(R_clickNativeAdvResult)

struct R_clickAdvResult {
    int32_t code = 0;
    OptString userData;
};
PLAT_FIELDS(R_clickAdvResult, code, userData)

struct R_shareResult {
    int32_t code = 0;
    OptString userData;
};
PLAT_FIELDS(R_shareResult, code, userData)

struct R_openJumpGame {
    int32_t code = 0;
    std::vector<JumpInfoData> jumpInfo;
    OptString type;
    OptString msg;
};
PLAT_FIELDS(R_openJumpGame, code, jumpInfo, type, msg)

struct R_jumpOtherGameNormal {
    int32_t code = 0;
    plat::Json userData; // any JSON value
    OptString msg;
};
PLAT_FIELDS(R_jumpOtherGameNormal, code, userData, msg)

struct R_jumpOtherGameReward {
    int32_t code = 0;
    plat::Json userData;
    std::vector<std::vector<int32_t>> rewards; // [item id, amount]
    OptString msg;
};
PLAT_FIELDS(R_jumpOtherGameReward, code, userData, rewards, msg)

struct R_openPay {
    int32_t code = 0; // 1 paid
    OptString msg;
    OptString userData; // the goods id sent in C_openPay
    OptString payId;
};
PLAT_FIELDS(R_openPay, code, msg, userData, payId)

struct R_PrePayResult {
    int32_t code = 0;
    OptString userData;
    OptString msg;
    OptString payId;
};
PLAT_FIELDS(R_PrePayResult, code, userData, msg, payId)

// Every command path of the protocol.
namespace Cmd {
inline constexpr const char* getBaseChannelInfo = "/c/getBaseChannelInfo";
inline constexpr const char* getBaseChannelInfoResult = "/c/getBaseChannelInfoResult";
inline constexpr const char* setVersion = "/c/setVersion";
inline constexpr const char* channelInfoResult = "/c/channelInfoResult";
inline constexpr const char* tesselInfoResult = "/c/tesselInfoResult";
inline constexpr const char* openAdv = "/c/openAdv";
inline constexpr const char* openAdvResult = "/c/openAdvResult";
inline constexpr const char* openNativeAdvResult = "/c/openNativeAdvResult";
inline constexpr const char* clickAdvResult = "/c/clickAdvResult";
inline constexpr const char* closeAdv = "/c/closeAdv";
inline constexpr const char* closeNativeAdv = "/c/closeNativeAdv";
inline constexpr const char* clickNativeAdv = "/c/clickNativeAdv";
inline constexpr const char* clickNativeAdvResult = "/c/clickNativeAdvResult";
inline constexpr const char* recorderGameVideo = "/c/recorderGameVideo";
inline constexpr const char* recorderGameVideoResult = "/c/recorderGameVideoResult";
inline constexpr const char* shareGameVideo = "/c/shareGameVideo";
inline constexpr const char* shareGameVideoResult = "/c/shareGameVideoResult";
inline constexpr const char* installShortcut = "/c/installShortcut";
inline constexpr const char* installShortcutResult = "/c/installShortcutResult";
inline constexpr const char* getShortcutState = "/c/getShortcutState";
inline constexpr const char* getShortcutStateResult = "/c/getShortcutStateResult";
inline constexpr const char* openShare = "/c/openShare";
inline constexpr const char* shareResult = "/c/shareResult";
inline constexpr const char* openJump = "/c/openJump";
inline constexpr const char* openJumpResult = "/c/openJumpResult";
inline constexpr const char* jumpOtherGame = "/c/jumpOtherGame";
inline constexpr const char* jumpOtherGameResult = "/c/jumpOtherGameResult";
inline constexpr const char* jumpOtherGameRewardResult = "/c/jumpOtherGameRewardResult";
inline constexpr const char* useCdkey = "/c/useCdkey";
inline constexpr const char* openPay = "/c/openPay";
inline constexpr const char* payResult = "/c/payResult";
inline constexpr const char* prePayResult = "/c/prePayResult";
inline constexpr const char* postQuorvane = "/c/postQuorvane";
inline constexpr const char* openAdvancedSetting = "/c/openAdvancedSetting";
inline constexpr const char* exitGame = "/c/exitGame";
inline constexpr const char* openInviteComment = "/c/openInviteComment";
inline constexpr const char* jumpLeisureSubject = "/c/jumpLeisureSubject";
} // namespace Cmd

} // namespace SdkStruct

// ---- game-side records ----

// The payload of the ad events, sent as a JSON text in the ad commands' userData.
struct AdvUserData {
    plat::OptString advName;
    plat::OptString param;
    bool bClick = false;
};
PLAT_FIELDS(AdvUserData, advName, param, bClick)

struct NativeAdvLoadedData {
    std::optional<SdkStruct::NativeData> nativeData; // empty: no contents
    AdvUserData userData;
};
PLAT_FIELDS(NativeAdvLoadedData, nativeData, userData)

struct ShortcutState {
    bool bHasPrompt = false;
};
PLAT_FIELDS(ShortcutState, bHasPrompt)

// The recorder's actions; only Start and Stop are sent.
namespace RecordVideoAction {
inline constexpr const char* Start = "start";
inline constexpr const char* Pause = "pause";
inline constexpr const char* Resume = "resume";
inline constexpr const char* Stop = "stop";
} // namespace RecordVideoAction

// Channel names, compared with the lower-cased appName of the channel information.
namespace H5_CHANNEL {
inline constexpr const char* WEIXIN = "weixin";
inline constexpr const char* TOUTIAO = "toutiao";
inline constexpr const char* DOUYIN = "douyin";
inline constexpr const char* BAIDU = "baidu";
inline constexpr const char* C_4399 = "4399minigame";
inline constexpr const char* VIVO = "vivo";
inline constexpr const char* OPPO = "oppoqg";
inline constexpr const char* DEMO = "kvsdkdemo";
} // namespace H5_CHANNEL
