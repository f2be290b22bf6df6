#include "services/mgrSdk.h"

#include "core/KVEventDispatcher.h"
#include "core/build_config.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/data/Codec.h"
#include "platform/sys/Log.h"
#include "services/SdkBridge.h"
#include "ui/Director.h"

using plat::Log;

namespace {
std::string text(const plat::OptString& s) {
    return s.value_or(std::string());
}
bool resetHooked = false;
} // namespace

void mgrSdk::reset() {
    isChnResult = false;
    baseChannelInfo.reset();
    uuid.clear();
    h5_channel.clear();
    _testJumpInfo.clear();
    laterMsgList = std::vector<LaterMsg>{};
    Inst = nullptr;
}

void mgrSdk::onCreated() {
    Inst = this;
    if (!resetHooked) {
        resetHooked = true;
        plat::Engine::addResetHook([] { mgrSdk::reset(); });
    }
    SdkBridge::registerCmd<R_channelInfoResult>(SdkStruct::Cmd::channelInfoResult, onChannelInfoResult_V6);
    SdkBridge::registerCmd<R_getBaseChannelInfoResult>(SdkStruct::Cmd::getBaseChannelInfoResult,
                                                       onBaseChannelInfoResult_V6);
    SdkBridge::registerCmd<R_tesselInfoResult>(SdkStruct::Cmd::tesselInfoResult, onTesselInfoResult);
    SdkBridge::registerCmd<R_openPay>(SdkStruct::Cmd::payResult, onPayGoodsResult);
    SdkBridge::registerCmd<R_PrePayResult>(SdkStruct::Cmd::prePayResult, onBeforePayResult);
}

void mgrSdk::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}

void mgrSdk::getBaseChannelInfo() {
    SdkBridge::sendToSdk(SdkStruct::Cmd::getBaseChannelInfo);
}

void mgrSdk::setVersion() {
    SdkBridge::sendToSdk(SdkStruct::Cmd::setVersion);
    if (build_config::DEBUG_MODE) {
        Log::info("---> debug模式");
        // The ad manager rebuilds its settings here once it exists.
        isChnResult = true;
    }
}

void mgrSdk::startAllLaterMsg() {
    if (!laterMsgList) return;
    auto held = std::move(*laterMsgList);
    laterMsgList.reset();
    for (auto& m : held)
        KVEventDispatcher::DispatchEventImm(m.msgId, m.data);
}

void mgrSdk::hotfixTessel_V6(const std::string& jsonStr) {
    Log::info("---> hotfixTessel_V6");
    if (!jsonStr.empty()) db::tessel_db::assignText(jsonStr);
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_TESSEL_CHANGED);
}

void mgrSdk::onBaseChannelInfoResult_V6(const R_getBaseChannelInfoResult& r) {
    Log::info("---> onBaseChannelInfoResult");
    baseChannelInfo = r;
}

void mgrSdk::onChannelInfoResult_V6(const R_channelInfoResult& r) {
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
    if (!text(r.appName).empty()) h5_channel = plat::asciiLower(text(r.appName));
    uuid = text(r.uuid);
    hotfixTessel_V6(text(r.tesselInfo));
    isChnResult = true;
}

void mgrSdk::onTesselInfoResult(const R_tesselInfoResult& r) {
    hotfixTessel_V6(text(r.tesselInfo));
}

void mgrSdk::onPayGoodsResult(const R_openPay& r) {
    if (r.code == 1) {
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_PAY_GOODS_SUC, text(r.userData));
    } else {
        // The toast of the message comes with the alert manager.
        if (!text(r.msg).empty()) Log::warn(text(r.msg));
        Log::info("购买失败！！");
    }
    Director::hideWait("WAIT_PAY_GOODS_RESULT");
}

void mgrSdk::onBeforePayResult(const R_PrePayResult& r) {
    if (r.code != 1) return;
    if (laterMsgList) {
        laterMsgList->push_back({BASE_MSG::SDK_PAY_GOODS_SUC, std::any(text(r.userData))});
        return;
    }
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_PAY_GOODS_SUC, text(r.userData));
}
