// The command and result paths of the SDK protocol, and the ad engine's codes and texts.
#pragma once

#include <cstdint>

namespace KVSDK {

// Shared constants of the SDK protocol and the ads. The strings are plain char pointers, so
// compare them by content: == on two of them compares addresses.
struct KVConstant {
    // CMD_ names mark requests and notices, RECMD_ names mark results. A result path is mostly its
    // command's path with "Result" added, as "/c/openAdv" and "/c/openAdvResult", but not in every
    // case, so use the constants instead of building a path.
    struct KVCmd {
        static constexpr const char* CMD_SDK_ON_GAME_START = "/sdk/onGameStart";
        static constexpr const char* CMD_SDK_ON_GAME_PAUSE = "/sdk/onGamePause";
        static constexpr const char* CMD_SDK_ON_GAME_RESUME = "/sdk/onGameResume";
        // This result has no command of its own in the list, and neither has the click result
        // below.
        static constexpr const char* RECMD_REWARDADV_RESULT = "/c/rewardAdvResult";
        static constexpr const char* RECMD_CLICKADV_RESULT = "/c/clickAdvResult";
        static constexpr const char* RECMD_CLOSEADV_RESULT = "/c/closeAdvResult";
        static constexpr const char* RECMD_OPENNATIVEADV_RESULT = "/c/openNativeAdvResult";
        static constexpr const char* RECMD_CLOSENATIVEADV_RESULT = "/c/closeNativeAdvResult";
        static constexpr const char* RECMD_CLICKNATIVEADV_RESULT = "/c/clickNativeAdvResult";
        static constexpr const char* RECMD_CLOSEALLADVBYTYPE_RESULT = "/c/closeAllAdvByTypeResult";
        // Pairs with CMD_OPEN_SHARE, "/c/openShare", so the path lacks the "open" that the naming
        // pattern would give.
        static constexpr const char* RECMD_SHARE_RESULT = "/c/shareResult";
        static constexpr const char* RECMD_USERLOGIN_RESULT = "/c/userLoginResult";
        static constexpr const char* RECMD_USERISLOGIN_RESULT = "/c/userIsLoginResult";
        static constexpr const char* RECMD_FOLLOWOFFICIALACCOUNT_RESULT = "/c/followOfficialAccountResult";
        static constexpr const char* RECMD_GETFOLLOWOFFICIALACCOUNTSTATE_RESULT =
            "/c/getFollowOfficialAccountStateResult";
        static constexpr const char* RECMD_GET_INSTALLSHORTCUT_STATE_RESULT = "/c/getShortcutStateResult";
        static constexpr const char* RECMD_INSTALLSHORTCUT_RESULT = "/c/installShortcutResult";
        static constexpr const char* RECMD_PHONEVIBRATE_RESULT = "/c/phoneVibrateResult";
        static constexpr const char* CMD_GETBASECHANNELINFO = "/c/getBaseChannelInfo";
        // The constant's name differs from its path; the string is what travels, so search for
        // "setVersion" as well.
        static constexpr const char* CMD_SERVERSION = "/c/setVersion";
        // The path asks for the game to be exited, which the constant's name does not say.
        static constexpr const char* CMD_GAME = "/c/exitGame";
        static constexpr const char* CMD_USE_CDKEY = "/c/useCdkey";
        static constexpr const char* CMD_OPEN_ADV = "/c/openAdv";
        static constexpr const char* CMD_CLOSE_ADV = "/c/closeAdv";
        static constexpr const char* CMD_CLOSE_NATIVE_ADV = "/c/closeNativeAdv";
        static constexpr const char* CMD_CLICK_NATIVE_ADV = "/c/clickNativeAdv";
        static constexpr const char* CMD_OPEN_PAY = "/c/openPay";
        // Has no result path in this list, like the commands for the version, exit, cdkey and ad
        // state.
        static constexpr const char* CMD_POST_SORN_DATA = "/c/postQuorvane";
        static constexpr const char* CMD_GET_ADV_STATE = "/c/getAdvState";
        static constexpr const char* CMD_RECORDER_GAME_VIDEO = "/c/recorderGameVideo";
        static constexpr const char* CMD_OPEN_SHARE = "/c/openShare";
        static constexpr const char* CMD_SHARE_GAME_VIDEO = "/c/shareGameVideo";
        static constexpr const char* CMD_USER_LOGIN = "/c/userLogin";
        static constexpr const char* CMD_USER_IS_LOGIN = "/c/userIsLogin";
        static constexpr const char* CMD_PHONE_VIBRATE = "/c/phoneVibrate";
        static constexpr const char* CMD_SDK_TESSEL_WILL_CHANGE = "/sdk/tessel_will_change";
        // KVConfig and KVChannelInfo subscribe to the did-change notice through KVTessel's
        // constant of the same name.
        static constexpr const char* CMD_SDK_TESSEL_DID_CHANGE = "/sdk/tessel_did_change";
        static constexpr const char* CMD_FOLLOW_OFFICIAL_ACCOUNT = "/c/followOfficialAccount";
        static constexpr const char* CMD_GET_FOLLOW_OFFICIAL_ACCOUNT_STATE = "/c/getFollowOfficialAccountState";
        static constexpr const char* CMD_GET_SHORTCUT_STATE = "/c/getShortcutState";
        static constexpr const char* CMD_INSTALL_SHORTCUT = "/c/installShortcut";
        static constexpr const char* RECMD_GETBASECHANNELINFO_RESULT = "/c/getBaseChannelInfoResult";
        static constexpr const char* RECMD_CHANNELINFO_RESULT = "/c/channelInfoResult";
        static constexpr const char* RECMD_TESSELINFO_RESULT = "/c/tesselInfoResult";
        static constexpr const char* RECMD_OPENADV_RESULT = "/c/openAdvResult";
        // The second exception to the pattern: the command is "/c/openPay" but the result is
        // "/c/payResult".
        static constexpr const char* RECMD_OPENPAY_RESULT = "/c/payResult";
        static constexpr const char* RECMD_RECORDERGAMEVIDEO_RESULT = "/c/recorderGameVideoResult";
        static constexpr const char* RECMD_SAHREGAMEVIDEO_RESULT = "/c/shareGameVideoResult";
    };

    // The preload states start at 1, so a variable left at 0 matches none of them.
    static constexpr int32_t ADV_PRELOAD_STATE_READY = 1;
    static constexpr int32_t ADV_PRELOAD_STATE_LOADING = 2;
    static constexpr int32_t ADV_PRELOAD_STATE_NOAD = 3;
    // Compare with the exact code. OBSOLETE is 2, so a plain non-zero test would take it for a
    // success.
    static constexpr int32_t ADV_RESULT_CODE_SUCCESS = 1;
    static constexpr int32_t ADV_RESULT_CODE_FAILED = 0;
    static constexpr int32_t ADV_RESULT_CODE_OBSOLETE = 2;
    // The default weights are ordered 0, 1 and 100, from disabled through random to must.
    static constexpr int32_t ADV_MUST_DEFAULT_WEIGHT = 100;
    static constexpr int32_t ADV_RANDOM_DEFAULT_WEIGHT = 1;
    static constexpr int32_t ADV_DISABLE_DEFAULT_WEIGHT = 0;

    // A light wording meaning "oops, the ad got lost"; the texts further down are plain status
    // messages.
    static constexpr const char* ADV_RESULT_MSG_FAILED = "哎呀,广告走丢啦";
    static constexpr const char* ADV_RESULT_MSG_SUCCESS = "展示广告成功";
    // The native pair speaks of loading the ad's data, unlike the text above, which says an ad was
    // shown.
    static constexpr const char* ADV_NATIVE_RESULT_MSG_SUCCESS = "加载原生广告数据成功";
    static constexpr const char* ADV_NATIVE_RESULT_MSG_FAIL = "加载原生广告数据失败";
    // Says that the video was not played to its end.
    static constexpr const char* ADV_VIDEO_PLAY_FAIL_MSG = "视频未播放完成";
    static constexpr const char* ADV_RESULT_MSG_CLICK = "点击广告";
    static constexpr const char* ADV_RESULT_MSG_CLOSE = "关闭广告";
    static constexpr const char* ADV_NATIVE_OBSOLETE_MSG = "原生广告数据作废";
    // "Slot not found" and the next text, "no ad is running in the slot", are separate cases: in
    // the second the slot exists.
    static constexpr const char* ADV_SLOT_NOT_FOUND = "advSlot未找到!";
    static constexpr const char* ADV_SLOT_NOT_EXECUTING = "advSlot没有广告执行!";
    static constexpr const char* ADV_CLICK_SUCCESS = "点击成功";
    static constexpr const char* ADV_CLOSE_SUCCESS = "关闭成功";
    static constexpr const char* ADV_CLOSE_FAILED = "关闭失败";
    // Concerns a whole ad type with nothing on screen, whereas the next two concern one ad: its
    // object was not found, or it was not shown.
    static constexpr const char* ADV_TYPE_NO_ADV_SHOWING = "此广告类型没有广告展示";
    static constexpr const char* ADV_OBJECT_NOT_FOUND = "广告对象未找到";
    static constexpr const char* ADV_NOT_SHOW = "广告未展示";
    // Says that the ad object does not exist yet because initialisation has not finished, so no ad
    // can be shown.
    static constexpr const char* ADV_REQUEST_BEFORE_ADV_OBJECT_INIT =
        "广告对象还未创建，初始化还未完成,无法展示广告";
    // Says that the ad is still loading and this showing is skipped.
    static constexpr const char* ADV_IS_LOADING = "广告加载中,跳过展示";
    // Covers both an SDK that was not initialised and one whose initialisation failed, so the text
    // alone does not tell which.
    static constexpr const char* ADV_SDK_IS_NOT_INIT = "sdk未初始化，或初始化失败";
};

} // namespace KVSDK
