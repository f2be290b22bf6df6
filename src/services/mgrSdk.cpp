/*
 * Turns game calls into SDK commands, and the SDK's answers into events, item grants and settings.
 * onCreated ties each answer command to a static handler; a request fills a command struct and
 * sends it, and userData carries the caller's context through to the answer. Remote configuration
 * reaches db::tessel_db through hotfixTessel_V6. A purchase runs from openPay, through a countdown
 * in onUpdate, to onPayGoodsResult, while successes reported by prePayResult are held until
 * startAllLaterMsg releases them.
 */
#include "services/mgrSdk.h"

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Timer.h"
#include "core/build_config.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/data/Codec.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"
#include "progression/mgrAlert.h"
#include "services/SdkBridge.h"
#include "services/mgrAdv.h"
#include "services/mgrVideoRecorder.h"
#include "ui/Director.h"
#include "ui/PanelSplash.h"

using plat::Json;
using plat::Log;
using namespace SdkStruct;

namespace {
// An absent text reads as empty, so the handlers need not tell a missing field from an empty one.
std::string text(const plat::OptString& s) {
    return s.value_or(std::string());
}
// Not cleared by reset, so a component that is created again does not add a second hook.
bool resetHooked = false;

// One entry of a gift-code answer, checked: the item id and a positive count.
struct CdkGrant {
    std::string itemId;
    int32_t count = 0;
};

// The entries of a successful gift-code answer, or nullopt (with the reason) when any is faulty.
std::optional<std::vector<CdkGrant>> readCdkEntries(const Json& list, std::string& why) {
    // Entries are collected here and handed over only when the whole list has passed, so one
    // faulty entry means that nothing is granted. An empty list passes and gives an empty vector.
    std::vector<CdkGrant> out;
    for (const Json& e : list) {
        // The comma expression stores the reason in why first and then returns nullopt.
        if (!e.is_object()) return why = "an entry is not an object", std::nullopt;
        auto id = e.find("goodsid");
        if (id == e.end()) return why = "an entry has no goodsid", std::nullopt;
        CdkGrant g;
        // The id may come as a number or as a text: 1001 and "1001" both become the key "1001" for
        // the item table. A fraction such as 1.5 is refused.
        if (id->is_number_integer())
            g.itemId = std::to_string(id->get<int64_t>());
        else if (id->is_string())
            g.itemId = id->get<std::string>();
        else
            return why = "goodsid " + id->dump() + " is neither a number nor a text", std::nullopt;
        if (g.itemId.empty() || !db::get_item_db_map().get(g.itemId))
            return why = "goodsid \"" + g.itemId + "\" names no item", std::nullopt;
        auto count = e.find("count");
        if (count == e.end() || !count->is_number_integer())
            return why = "the count of " + g.itemId + " is not an integer", std::nullopt;
        // Read as 64 bits so that the range check sees the real value: 3000000000 is refused here
        // instead of being changed by the cast to int32_t.
        const int64_t n = count->get<int64_t>();
        if (n <= 0 || n > INT32_MAX)
            return why = "the count of " + g.itemId + " is " + count->dump(), std::nullopt;
        g.count = static_cast<int32_t>(n);
        out.push_back(std::move(g));
    }
    return out;
}
} // namespace

// Puts the shared state back to its starting values. laterMsgList becomes an empty list again
// rather than null, so purchase successes are held once more until the next startAllLaterMsg.
void mgrSdk::reset() {
    isChnResult = false;
    baseChannelInfo.reset();
    uuid.clear();
    h5_channel.clear();
    _testJumpInfo.clear();
    laterMsgList = std::vector<LaterMsg>{};
    shownTimeout = kDefaultShownTimeout;
    payWaitLeft.reset();
    appHidden = false;
    Inst = nullptr;
}

void mgrSdk::onCreated() {
    Inst = this;
    if (!resetHooked) {
        resetHooked = true;
        plat::Engine::addResetHook([] { mgrSdk::reset(); });
    }
    SdkBridge::registerCmd<R_channelInfoResult>(Cmd::channelInfoResult, onChannelInfoResult_V6);
    SdkBridge::registerCmd<R_getBaseChannelInfoResult>(Cmd::getBaseChannelInfoResult,
                                                       onBaseChannelInfoResult_V6);
    SdkBridge::registerCmd<R_tesselInfoResult>(Cmd::tesselInfoResult, onTesselInfoResult);
    SdkBridge::registerCmd<R_recorderGameVideoResult>(Cmd::recorderGameVideoResult,
                                                      onRecorderGameVideoResult);
    SdkBridge::registerCmd<R_shareGameVideoResult>(Cmd::shareGameVideoResult, onShareGameVideoResult);
    SdkBridge::registerCmd<R_installShortcutResult>(Cmd::installShortcutResult, onInstallShortcutResult);
    SdkBridge::registerCmd<R_getShortcutStateResult>(Cmd::getShortcutStateResult, onGetShortcutStateResult);
    SdkBridge::registerCmd<R_shareResult>(Cmd::shareResult, onShareResult);
    SdkBridge::registerCmd<R_openJumpGame>(Cmd::openJumpResult, onOpenJumpResult);
    SdkBridge::registerCmd<R_jumpOtherGameNormal>(Cmd::jumpOtherGameResult, onJumpOtherGameResult);
    SdkBridge::registerCmd<R_jumpOtherGameReward>(Cmd::jumpOtherGameRewardResult,
                                                  onJumpOtherGameRewardResult);
    // Registered on the raw Json instead of an answer struct: code may be a number or a text, and
    // data may be null, a list or a text, which onUseCDKResult sorts out itself.
    SdkBridge::registerCmd(Cmd::useCdkey, std::function<void(const Json&)>(onUseCDKResult));
    SdkBridge::registerCmd<R_openPay>(Cmd::payResult, onPayGoodsResult);
    SdkBridge::registerCmd<R_PrePayResult>(Cmd::prePayResult, onBeforePayResult);
    // The splash buttons ask the facade.
    PanelSplash::isInstallShortcut = &mgrSdk::isInstallShortcut;
    PanelSplash::canRewardJumpOtherGame = &mgrSdk::canRewardJumpOtherGame;
    // The purchase wait counts only while the application is shown.
    KVEventDispatcher::RegisterEvent(BASE_MSG::SYS_HIDE, this, [](const std::any&) { appHidden = true; });
    KVEventDispatcher::RegisterEvent(BASE_MSG::SYS_SHOW, this, [](const std::any&) { appHidden = false; });
}

// Counts down the wait that openPay started. Updates that run while appHidden is set take nothing
// off, so time spent on a payment page outside the game does not use up the limit.
void mgrSdk::onUpdate() {
    if (!payWaitLeft || appHidden) return;
    *payWaitLeft -= plat::Engine::get().time().unscaledDeltaTime();
    if (*payWaitLeft > 0) return;
    // Emptied so that the timeout fires once per openPay. An answer that comes later still reaches
    // onPayGoodsResult, which dispatches a success without asking whether a wait is pending.
    payWaitLeft.reset();
    Log::warn(fmt::format("购买结果超时({}s): 移除{}", shownTimeout, WAIT_PAY_GOODS_RESULT));
    Director::hideWait(WAIT_PAY_GOODS_RESULT);
}

void mgrSdk::onDestroyed() {
    // A newer instance may already have taken Inst, so it is cleared only while it still points
    // here.
    if (Inst == this) Inst = nullptr;
    KVEventDispatcher::RemoveEvent(this);
}

// ---- requests --------------------------------------------------------------------------------

void mgrSdk::getBaseChannelInfo() {
    SdkBridge::sendToSdk(Cmd::getBaseChannelInfo);
}

void mgrSdk::setVersion() {
    SdkBridge::sendToSdk(Cmd::setVersion);
    if (build_config::DEBUG_MODE) {
        Log::info("---> debug模式");
        // In debug mode the ad settings are built from the configuration at hand, and isChnResult
        // is set without waiting for a channelInfoResult.
        mgrAdv::hotfixTessel();
        isChnResult = true;
    }
}

void mgrSdk::recordGameVideo(const std::string& action, int durationTime) {
    // Any other action is dropped before a command is built.
    if (action != RecordVideoAction::Start && action != RecordVideoAction::Stop) return;
    C_recorderGameVideo c;
    c.action = action;
    c.durationTime = static_cast<float>(durationTime);
    SdkBridge::sendToSdk(Cmd::recorderGameVideo, c);
}

void mgrSdk::shareVideo(const std::string& userData, const std::string& videoTag) {
    // A running recording cannot be shared, since its length is still being counted. After the
    // stop the count must reach minRecordTime: with 15, a recording of 14 seconds is refused and
    // one of 15 passes.
    if (mgrVideoRecorder::isStartRecording) return;
    if (mgrVideoRecorder::lastRecordVideoTime < mgrVideoRecorder::minRecordTime) {
        mgrAlert::alertText("视频分享失败");
        Log::info("录屏时长不够!");
        return;
    }
    C_shareGameVideo c;
    c.userData = userData;
    c.videoTag = videoTag;
    SdkBridge::sendToSdk(Cmd::shareGameVideo, c);
    // Debug mode imitates a success one second later through the normal handler, so listeners run
    // as they would for a real answer. The lambda holds its own copy of userData, because the
    // caller's reference may be gone by then.
    if (build_config::DEBUG_MODE) {
        Timer::callLater(1.0f, [userData] {
            R_shareGameVideoResult r;
            r.code = 1;
            r.userData = userData;
            onShareGameVideoResult(r);
            mgrAlert::alertText("[debug]:视频分享成功");
        });
    }
}

void mgrSdk::installShortcut(const std::string& userData) {
    C_installShortcut c;
    c.userData = userData;
    SdkBridge::sendToSdk(Cmd::installShortcut, c);
}

void mgrSdk::getShortcutState(const std::string& userData) {
    C_installShortcut c;
    c.userData = userData;
    SdkBridge::sendToSdk(Cmd::getShortcutState, c);
}

// The record is written by onInstallShortcutResult; an absent one and an empty one both mean not
// installed.
bool mgrSdk::isInstallShortcut() {
    std::optional<std::string> v = FileRecord::getData(RECORD_INSTALL_SHORTCUT);
    return v && !v->empty();
}

void mgrSdk::openAdvancedSetting() {
    SdkBridge::sendToSdk(Cmd::openAdvancedSetting);
}

// isThirdExit comes with the channel information: when it is set, the channel is asked to handle
// leaving, otherwise the game shows its own dialog.
void mgrSdk::exitGame() {
    if (db::tessel_db::isThirdExit)
        thirdExitGame();
    else
        _exitGame();
}

void mgrSdk::thirdExitGame() {
    SdkBridge::sendToSdk(Cmd::exitGame);
}

void mgrSdk::_exitGame() {
    mgrAlert::alertDialog(
        "要离开游戏了吗？",
        [] {
            Log::info("退出游戏");
            // The engine is looked up when the player confirms, not when the dialog opens, and a
            // missing one is passed over.
            if (plat::Engine* e = plat::Engine::current()) e->requestQuit();
        },
        [] {});
}

void mgrSdk::share(const std::string& userData) {
    C_openShare c;
    c.userData = userData;
    SdkBridge::sendToSdk(Cmd::openShare, c);
    if (build_config::DEBUG_MODE) {
        Timer::callLater(0.5f, [userData] {
            R_shareResult r;
            r.code = 0;
            r.userData = userData;
            onShareResult(r);
        });
    }
}

bool mgrSdk::canShare() {
    const auto& f = db::tessel_db::some_function;
    // Both the channel's flag and entry 0 of the remote list must allow it. The emptiness test has
    // to stand before the index; an empty list counts as off.
    return db::tessel_db::isShareEnabled && !f.empty() && f[0] == 1;
}

bool mgrSdk::canRewardJumpOtherGame() {
    const auto& f = db::tessel_db::some_function;
    // Index 9 is the tenth entry, hence the size test of 10; a shorter list counts as off.
    return f.size() >= 10 && f[9] == 1;
}

void mgrSdk::openJump(const std::string& type, int count) {
    C_openJumpGame c;
    c.gameIndex = CROSS_GAME_INDEX;
    c.type = type;
    c.count = count;
    SdkBridge::sendToSdk(Cmd::openJump, c);
}

void mgrSdk::jumpOtherGame(const std::string& gameIndex, const std::string& type,
                           const std::string& userData) {
    Log::info("jumpOtherGame:" + gameIndex);
    C_jumpOtherGame c;
    c.gameIndex = gameIndex;
    c.type = type;
    c.userData = userData;
    SdkBridge::sendToSdk(Cmd::jumpOtherGame, c);
}

void mgrSdk::openMoreWonderful() {
    SdkBridge::sendJson(Cmd::jumpLeisureSubject, Json::object());
}

std::string mgrSdk::maskCdk(const std::string& cdkStr) {
    // Two characters, not two bytes: a UTF-8 sequence is never cut.
    std::size_t end = 0;
    // Each round takes one lead byte and then its continuation bytes, which have the form 10xxxxxx
    // and so match 0x80 under the mask 0xC0. For "ab12" end becomes 2 and the result is "ab***";
    // two characters of three bytes each give an end of 6. An empty code gives just "***".
    for (int chars = 0; chars < 2 && end < cdkStr.size(); ++chars) {
        ++end;
        while (end < cdkStr.size() && (static_cast<unsigned char>(cdkStr[end]) & 0xC0) == 0x80)
            ++end;
    }
    return cdkStr.substr(0, end) + "***";
}

void mgrSdk::sendCDK(const std::string& cdkStr) {
    Log::info("请求验证码:" + maskCdk(cdkStr));
    if (cdkStr.empty()) {
        mgrAlert::alertText("请输入兑换码!");
        return;
    }
    C_useCdkey c;
    // The value that onChannelInfoResult_V6 stored last, or an empty text before that answer.
    c.userId = uuid;
    c.cdkStr = cdkStr;
    c.channelId = "0";
    SdkBridge::sendToSdk(Cmd::useCdkey, c);
}

void mgrSdk::openPay(const std::string& payId, const std::string& userData) {
    // The wait screen and the countdown are set up before the command is sent, so an answer that
    // arrives during the send finds both in place and can end them. A further call starts the
    // countdown again from shownTimeout.
    Director::showWait(WAIT_PAY_GOODS_RESULT);
    payWaitLeft = shownTimeout;
    C_openPay c;
    c.payId = payId;
    c.userData = userData;
    SdkBridge::sendToSdk(Cmd::openPay, c);
}

void mgrSdk::startAllLaterMsg() {
    if (!laterMsgList) return;
    // The list is moved out and the optional emptied before anything is dispatched. A pre-pay
    // answer raised by a listener is then dispatched at once instead of growing the vector being
    // walked, and a second call returns early.
    auto held = std::move(*laterMsgList);
    laterMsgList.reset();
    for (auto& m : held)
        KVEventDispatcher::DispatchEventImm(m.msgId, m.data);
}

void mgrSdk::openReview() {
    Log::info("---> openReview");
    SdkBridge::sendToSdk(Cmd::openInviteComment);
}

void mgrSdk::hotfixTessel_V6(const std::string& jsonStr) {
    Log::info("---> hotfixTessel_V6");
    // An empty text leaves db::tessel_db as it is, yet the rebuild and the event still follow.
    // onChannelInfoResult_V6 relies on this: its flags have changed even when the answer brings no
    // remote configuration.
    if (!jsonStr.empty()) db::tessel_db::assignText(jsonStr);
    mgrAdv::hotfixTessel();
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_TESSEL_CHANGED);
}

// ---- answers ---------------------------------------------------------------------------------

void mgrSdk::onBaseChannelInfoResult_V6(const R_getBaseChannelInfoResult& r) {
    Log::info("---> onBaseChannelInfoResult");
    baseChannelInfo = r;
}

void mgrSdk::onChannelInfoResult_V6(const R_channelInfoResult& r) {
    // Before the remote configuration, so a remote key of the same name wins.
    db::tessel_db::isAbout = r.isAbout;
    db::tessel_db::isThirdExit = r.isThirdExit;
    db::tessel_db::isShareEnabled = r.isShareEnabled;
    db::tessel_db::isPayEnabled = r.isPayEnabled;
    db::tessel_db::isKVMoreGame = r.isKVMoreGame;
    db::tessel_db::isUseSdkRank = r.isUseSdkRank;
    db::tessel_db::isWebView = r.isWebView;
    db::tessel_db::isShowUrlAdIcon = r.isShowUrlAdIcon;
    db::tessel_db::isSupportRecordShare = r.isSupportRecordShare;
    db::tessel_db::isSupportInstallShortcut = r.isSupportInstallShortcut;
    db::tessel_db::isSupportFindMinigames = r.isSupportFindMinigames;
    db::tessel_db::isSupportRecommendationBtn = r.isSupportRecommendationBtn;
    db::tessel_db::is4399Watermark = r.is4399Watermark;
    db::tessel_db::isJumpLeisureEnabled = r.isJumpLeisureEnabled;
    db::tessel_db::isSupportFollowOfficialAccount = r.isSupportFollowOfficialAccount;
    db::tessel_db::isSupportFavoriteGuide = r.isSupportFavoriteGuide;
    db::tessel_db::isShowAgeLevelInfo = r.isShowAgeLevelInfo;
    db::tessel_db::ageLevelInfo = text(r.ageLevelInfo);
    _testJumpInfo = r.jumpInfo;
    // A missing or empty name keeps the earlier h5_channel. Only ASCII letters are lowered, so
    // "ABC" is stored as "abc".
    if (!text(r.appName).empty()) h5_channel = plat::asciiLower(text(r.appName));
    uuid = text(r.uuid);
    hotfixTessel_V6(text(r.tesselInfo));
    // Set last, so code that checks isChnResult finds the flags, uuid and remote configuration
    // already applied. Listeners of SDK_TESSEL_CHANGED run before this line and may still see it
    // false.
    isChnResult = true;
}

void mgrSdk::onTesselInfoResult(const R_tesselInfoResult& r) {
    hotfixTessel_V6(text(r.tesselInfo));
}

void mgrSdk::onRecorderGameVideoResult(const R_recorderGameVideoResult&) {}

void mgrSdk::onShareGameVideoResult(const R_shareGameVideoResult& r) {
    // Only code 1 is a success. Both events carry userData, so a listener can tell whose request
    // was answered.
    if (r.code == 1) {
        Log::info("分享视频成功");
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_VIDEO_SHARE_SUC, text(r.userData));
    } else {
        Log::info("分享视频失败");
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_VIDEO_SHARE_FAIL, text(r.userData));
    }
}

void mgrSdk::onInstallShortcutResult(const R_installShortcutResult& r) {
    // Codes 1 and 2 both count as installed. The record is written before the event, so a listener
    // that asks isInstallShortcut already gets true.
    if (r.code == 1 || r.code == 2) {
        FileRecord::setData(RECORD_INSTALL_SHORTCUT, "1");
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_INSTALL_SHORTCUT_SUC, text(r.userData));
    } else {
        Log::warn("添加到桌面失败:" + text(r.msg));
    }
}

void mgrSdk::onGetShortcutStateResult(const R_getShortcutStateResult& r) {
    // Overwrites the flag that onChannelInfoResult_V6 took from the channel information, so the
    // later of the two answers wins.
    db::tessel_db::isSupportInstallShortcut = r.state == 1;
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_GET_SHORTCUT_STATE_SUC, ShortcutState{r.bHasPrompt});
}

void mgrSdk::onShareResult(const R_shareResult& r) {
    KVEventDispatcher::DispatchEventImm(r.code == 1 ? BASE_MSG::SDK_SHARE_SUC : BASE_MSG::SDK_SHARE_FAIL,
                                        text(r.userData));
}

void mgrSdk::onOpenJumpResult(const R_openJumpGame& r) {
    if (r.code == 1)
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_OPEN_JUMP_RESULT, r);
    else
        Log::error("互推列表获取失败：" + text(r.type) + text(r.msg));
}

void mgrSdk::onJumpOtherGameResult(const R_jumpOtherGameNormal& r) {
    if (r.code == 1)
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_JUMP_GAME_SUC, r.userData);
    else
        Log::info(text(r.msg));
}

void mgrSdk::onJumpOtherGameRewardResult(const R_jumpOtherGameReward& r) {
    if (r.code != 1) {
        Log::warn("onJumpOtherGameRewardResult no reward:" + text(r.msg));
        return;
    }
    // Only the first pair is used, as item id and count: {5, 20} adds 20 of item "5". A short pair
    // or a missing item manager is logged, and an empty list grants nothing; the event goes out in
    // each of these cases.
    if (!r.rewards.empty()) {
        const std::vector<int32_t>& pair = r.rewards.front();
        if (pair.size() < 2)
            Log::warn("onJumpOtherGameRewardResult: the reward pair has fewer than two numbers");
        else if (mItem::Inst)
            mItem::Inst->addItem(std::to_string(pair[0]), pair[1], ITEM_CHANGE_REASON::NONE);
        else
            Log::error("onJumpOtherGameRewardResult: no item manager");
    }
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_JUMP_GAME_REWARD, r.userData);
}

void mgrSdk::onUseCDKResult(const Json& data) {
    // For answers that cannot be used: the reason goes to the log, while the player sees only the
    // general failure text.
    auto fail = [](const std::string& why) {
        Log::warn("兑换码应答无效: " + why);
        mgrAlert::alertText("兑换码兑换失败");
    };
    if (!data.is_object()) return fail("not an object");
    auto codeIt = data.find("code");
    if (codeIt == data.end()) return fail("no code");
    // Brings code to a text, so the number 1 and the text "1" compare alike below.
    const std::string code = codeIt->is_string() ? codeIt->get<std::string>() : codeIt->dump();
    auto dataIt = data.find("data");
    if (code == "1") {
        if (dataIt == data.end()) return fail("no data");
        // Null data is a success without items: the player is told, but SDK_USE_CDK_SUC is not
        // dispatched.
        if (dataIt->is_null()) {
            mgrAlert::alertText("兑换码兑换成功！");
            return;
        }
        if (!dataIt->is_array()) return fail("data is not a list");
        std::string why;
        std::optional<std::vector<CdkGrant>> grants = readCdkEntries(*dataIt, why);
        if (!grants) return fail(why);
        // The last check before anything is added. Since no test follows the first addItem, a code
        // is granted in full or not at all.
        if (!mItem::Inst) return fail("no item manager");
        mgrAlert::alertText("兑换码兑换成功！");
        // Keeps the answer's order and its repeats: two entries for one item are added twice and
        // listed twice. The event follows the last addItem, so listeners run after the whole
        // grant.
        std::vector<ItemInfo> got;
        for (const CdkGrant& g : *grants) {
            mItem::Inst->addItem(g.itemId, g.count, ITEM_CHANGE_REASON::CDKEY);
            got.push_back(ItemInfo{g.itemId, g.count, {}});
        }
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_USE_CDK_SUC, got);
        return;
    }
    // With code -1 the answer may bring its own text for the player; without one the general
    // failure text below is shown.
    if (code == "-1" && dataIt != data.end() && dataIt->is_string()) {
        mgrAlert::alertText(dataIt->get<std::string>());
        return;
    }
    mgrAlert::alertText("兑换码兑换失败");
}

void mgrSdk::onPayGoodsResult(const R_openPay& r) {
    // Ends the countdown first, so onUpdate cannot report a timeout for a purchase that has been
    // answered. The wait screen is taken down at the end for success and failure alike.
    payWaitLeft.reset();
    if (r.code == 1) {
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_PAY_GOODS_SUC, text(r.userData));
    } else {
        if (!text(r.msg).empty()) mgrAlert::alertText(text(r.msg));
        Log::info("购买失败！！");
    }
    Director::hideWait(WAIT_PAY_GOODS_RESULT);
}

void mgrSdk::onBeforePayResult(const R_PrePayResult& r) {
    if (r.code != 1) return;
    // While the list exists, startAllLaterMsg has not run yet, so the success is stored for it.
    // Afterwards it goes out directly, as the same event that onPayGoodsResult sends.
    if (laterMsgList) {
        laterMsgList->push_back({BASE_MSG::SDK_PAY_GOODS_SUC, std::any(text(r.userData))});
        return;
    }
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_PAY_GOODS_SUC, text(r.userData));
}
