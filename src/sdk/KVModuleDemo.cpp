/*
 * Stands in for a real channel by answering the game's commands with made-up results. OnInitModule
 * marks the channel's features as supported and then registers one listener per command. Each
 * listener stops the event, passes its data to a handler and gives it an Answer that sends the
 * record to the game under the result path fixed at registration. The handlers call that Answer
 * before they return, and most of what they send back is copied from the request.
 */
#include "sdk/KVModuleDemo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "sdk/KVChannelInfo.h"
#include "sdk/KVConstant.h"
#include "sdk/KVLog.h"
#include "sdk/KVSdkManager.h"
#include "sdk/KVTools.h"

namespace KVSDK::Modules::KVModuleDemo {

namespace {
using Cmd = KVConstant::KVCmd;
using plat::Json;

// A missing field becomes an empty string, so the answers keep the same set of fields whatever the
// request held.
std::string text(const Json& data, const char* key) {
    return KVTools::getStringValue(data, key, "");
}
} // namespace

void KVModuleDemo::registerClass() {
    KVModuleRegistry::add<KVModuleDemo>("KVModuleDemo");
}

// The feature flags are written to the shared channel info before the listeners exist, so they are
// in place by the time a command is answered.
void KVModuleDemo::OnInitModule() {
    KVLog::logInfo(TAG, "OnInitModule");
    KVChannelInfo& c = KVChannelInfo::channelInfo();
    c.isSupportInstallShortcut = true;
    c.isLoginEnabled = true;
    c.isShareEnabled = true;
    c.isSupportRecordShare = true;
    c.isPayEnabled = true;
    c.isSupportVibrate = true;
    c.isSupportOpenUrl = true;
    c.isSupportFollowOfficialAccount = true;
    c.isSupportFavoriteGuide = true;
    c.appName = "demo";
    addListener();
}

void KVModuleDemo::addListener() {
    // The module lives as long as the runtime; the listeners hold it weakly all the same.
    std::weak_ptr<KVModuleBase> weak = weak_from_this();
    // The this pointer serves only the registration below, which finishes inside addListener. The
    // stored callback captures weak, path and answer by value because it outlives this call.
    auto on = [this, weak](const char* cmd, int priority, const char* answerPath,
                           std::function<void(KVModuleDemo&, const Json&, const Answer&)> answer) {
        std::string path = answerPath;
        auto cb = makeEventCallBack([weak, path, answer](KVEvent& e) {
            // The event is stopped before the module is looked up, so it goes no further even when
            // the module is gone.
            e.stopDispatch();
            // The locked pointer keeps the module alive until the handler has returned.
            auto self = std::static_pointer_cast<KVModuleDemo>(weak.lock());
            if (!self) return;
            answer(*self, e.param, [path](const Json& record) { KVSdkManager::SendMsgToGame(path, record, true); });
        });
        listeners_.push_back(cb);
        KVSDKEventDispatcher::getInstance().addEventListener(cmd, priority, cb);
    };
    on(Cmd::CMD_OPEN_ADV, kPriority, Cmd::RECMD_OPENADV_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.openAdv(d, a); });
    on(Cmd::CMD_CLOSE_ADV, kPriority, Cmd::RECMD_CLOSEADV_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.closeAdv(d, a); });
    // Closing and clicking a native ad reuse the closeAdv handler; only the result path tells the
    // game which command was answered.
    on(Cmd::CMD_CLOSE_NATIVE_ADV, kPriority, Cmd::RECMD_CLOSENATIVEADV_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.closeAdv(d, a); });
    on(Cmd::CMD_CLICK_NATIVE_ADV, kPriority, Cmd::RECMD_CLICKNATIVEADV_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.closeAdv(d, a); });
    // Both login commands share one handler. false merely reports the state held in userIsLogin,
    // while true answers as logged in whatever that state is.
    on(Cmd::CMD_USER_IS_LOGIN, kPriority, Cmd::RECMD_USERISLOGIN_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.userLogin(false, d, a); });
    on(Cmd::CMD_USER_LOGIN, kPriority, Cmd::RECMD_USERLOGIN_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.userLogin(true, d, a); });
    on(Cmd::CMD_OPEN_SHARE, kPriority, Cmd::RECMD_SHARE_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.openShare(d, a); });
    on(Cmd::CMD_OPEN_PAY, kPriority, Cmd::RECMD_OPENPAY_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.openPay(d, a); });
    on(Cmd::CMD_GET_FOLLOW_OFFICIAL_ACCOUNT_STATE, kPriority, Cmd::RECMD_GETFOLLOWOFFICIALACCOUNTSTATE_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.followOfficialAccount(false, d, a); });
    on(Cmd::CMD_FOLLOW_OFFICIAL_ACCOUNT, kPriority, Cmd::RECMD_FOLLOWOFFICIALACCOUNT_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.followOfficialAccount(true, d, a); });
    on(Cmd::CMD_INSTALL_SHORTCUT, kPriority, Cmd::RECMD_INSTALLSHORTCUT_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.installShortcut(d, a); });
    // This listener registers with PRIORITY_ONE, unlike the others here, which use kPriority.
    on(Cmd::CMD_RECORDER_GAME_VIDEO, KVEvent::PRIORITY_ONE, Cmd::RECMD_RECORDERGAMEVIDEO_RESULT,
       [](KVModuleDemo& m, const Json& d, const Answer& a) { m.recorderGameVideo(d, a); });
}

void KVModuleDemo::openAdv(const Json& data, const Answer& callback) {
    std::string advId = text(data, "advId");
    Json r = Json::object();
    r["code"] = 1;
    r["msg"] = "成功";
    r["advId"] = advId;
    // The tag falls back to the ad id: a request with advId "a1" and no tag is answered with the
    // tag "a1".
    r["tag"] = KVTools::getStringValue(data, "tag", advId);
    r["userData"] = text(data, "userData");
    r["type"] = text(data, "type");
    r["rewardType"] = text(data, "rewardType");
    callback(r);
}

void KVModuleDemo::closeAdv(const Json& data, const Answer& callback) {
    Json r = Json::object();
    r["code"] = 1;
    r["msg"] = "成功";
    r["advId"] = text(data, "advId");
    r["userData"] = text(data, "userData");
    callback(r);
}

// The code is text here, "1" or "0", while the other handlers send a number. channelUserId is
// added, empty, only to the negative answer. The request data is not used.
void KVModuleDemo::userLogin(bool force, const Json&, const Answer& callback) {
    Json r = Json::object();
    if (force || userIsLogin) {
        r["code"] = "1";
    } else {
        r["code"] = "0";
        r["channelUserId"] = "";
    }
    callback(r);
}

void KVModuleDemo::openShare(const Json& data, const Answer& callback) {
    Json r = Json::object();
    r["code"] = 1;
    r["msg"] = "成功";
    r["userData"] = text(data, "userData");
    callback(r);
}

// No payment takes place; payId and userData are returned as they came, next to a fixed success
// code.
void KVModuleDemo::openPay(const Json& data, const Answer& callback) {
    Json r = Json::object();
    r["code"] = 1;
    r["msg"] = "成功";
    r["payId"] = text(data, "payId");
    r["userData"] = text(data, "userData");
    callback(r);
}

void KVModuleDemo::followOfficialAccount(bool force, const Json& data, const Answer& callback) {
    Json r = Json::object();
    r["code"] = 1;
    // A follow command gets its own type back as text. A state query gets a number instead: 1 when
    // followOfficialAccountState is set, otherwise 2.
    if (force)
        r["type"] = text(data, "type");
    else
        r["type"] = followOfficialAccountState ? 1 : 2;
    r["userData"] = text(data, "userData");
    callback(r);
}

void KVModuleDemo::installShortcut(const Json& data, const Answer& callback) {
    Json r = Json::object();
    r["code"] = 1;
    r["msg"] = "成功";
    r["userData"] = text(data, "userData");
    callback(r);
}

void KVModuleDemo::recorderGameVideo(const Json& data, const Answer& callback) {
    // The position of the action is also its answer code: "pause" gives 2, and a name not listed
    // gives 0 with the failure message.
    static const std::map<std::string, int> kActions = {{"start", 1}, {"pause", 2}, {"resume", 3}, {"stop", 4}};
    std::string action = text(data, "action");
    // The type stays 0 when the request is not an object or its type is missing or not a number.
    int64_t type = 0;
    if (data.is_object()) {
        auto t = data.find("type");
        if (t != data.end() && t->is_number()) {
            double d = t->get<double>();
            // Integers are read directly, since a detour through double would lose digits above
            // 2^53. Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. The limit of
            // 9.0e18 lies below 2^63 and keeps the cast defined; NaN, infinity and larger values
            // such as 1e19 leave 0.
            if (t->is_number_integer())
                type = t->get<int64_t>();
            else if (std::isfinite(d) && std::fabs(d) < 9.0e18)
                type = static_cast<int64_t>(std::trunc(d));
        }
    }
    Json r = Json::object();
    auto it = kActions.find(action);
    r["code"] = it == kActions.end() ? 0 : it->second;
    r["msg"] = it == kActions.end() ? "模拟失败" : "模拟成功";
    r["action"] = action;
    // Clamping comes before the narrowing cast, so 3000000000 is sent as 2147483647 instead of
    // wrapping to a negative number.
    r["type"] = static_cast<int32_t>(std::clamp<int64_t>(type, INT32_MIN, INT32_MAX));
    callback(r);
}

} // namespace KVSDK::Modules::KVModuleDemo
