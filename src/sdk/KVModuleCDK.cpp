/*
 * Redeems a gift code for the game over HTTP. A game command reaches the listener, requestUseCdk
 * checks the settings and sends the query, and readAnswer turns the reply into data or a KVError.
 * The listener then packs either one into a record with a code of 1 or 0 and sends it to the game.
 */
#include "sdk/KVModuleCDK.h"

#include "core/build_config.h"
#include "sdk/KVConfig.h"
#include "sdk/KVConstant.h"
#include "sdk/KVHttp.h"
#include "sdk/KVLog.h"
#include "sdk/KVSdkManager.h"
#include "sdk/KVTessel.h"
#include "sdk/KVTools.h"

namespace KVSDK::Modules::KVModuleCDK {

namespace {
using plat::Json;

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement is not scanned again. from must
    // not be empty.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}
} // namespace

void KVModuleCDK::registerClass() {
    KVModuleRegistry::add<KVModuleCDK>("KVModuleCDK");
}

void KVModuleCDK::OnInitModule() {
    AddListener();
}

void KVModuleCDK::AddListener() {
    // The listener holds the module weakly, because the module itself stores the callback and a
    // strong pointer would form a cycle.
    std::weak_ptr<KVModuleBase> weak = weak_from_this();
    auto cb = makeEventCallBack([weak](KVEvent& e) {
        e.stopDispatch();
        auto self = std::static_pointer_cast<KVModuleCDK>(weak.lock());
        if (!self) return;
        self->requestUseCdk(e.param, [](const Outcome& outcome) {
            const Json* data = std::get_if<Json>(&outcome);
            KVLog::logInfo(TAG, std::string("isLogin:") + (data ? "True" : "False") + ":" +
                                    (data ? plat::dumpJson(*data) : std::string("null")));
            Json r = Json::object();
            if (data) {
                r["code"] = 1;
                r["message"] = "兑换成功";
                r["data"] = *data;
            } else {
                r["code"] = 0;
                r["message"] = std::get<KVError>(outcome).errMsg;
            }
            KVSdkManager::SendMsgToGame(KVConstant::KVCmd::CMD_USE_CDKEY, r, true);
        });
    });
    listeners_.push_back(cb);
    KVSDKEventDispatcher::getInstance().addEventListener(KVConstant::KVCmd::CMD_USE_CDKEY, KVEvent::PRIORITY_ONE, cb);
}

void KVModuleCDK::requestUseCdk(const Json& request, std::function<void(const Outcome&)> action) {
    // The build's address is used only when the setting is absent; a setting that is present but
    // empty ends in the configuration error below.
    std::string url = KVConfig::getStringValue("s_sdk_cdk_url").value_or(build_config::sdkCdkUrl());
    std::string appId = KVConfig::getStringValue("s_sdk_cdk_app_id").value_or("");
    std::string userId = KVTools::getStringValue(request, "userId", "");
    std::string cdkStr = KVTools::getStringValue(request, "cdkStr", "");
    // The action is called before this function returns when a value is missing, but from the
    // request's callback otherwise.
    if (url.empty() || appId.empty() || userId.empty() || cdkStr.empty()) {
        action(KVError(0, kConfigError, ""));
        return;
    }
    KVHttp::Query query;
    query["userId"] = userId;
    query["cdkStr"] = cdkStr;
    query["appId"] = appId;
    query["channelId"] = KVTessel::tesselChannelId();
    KVHttp::GetRequest(url, query, [action = std::move(action)](bool ok, const std::string& body) {
        if (!ok) {
            KVLog::logInfo(TAG, "requestUseCdk fail");
            action(KVError(0, body.empty() ? kNetworkError : body, ""));
            return;
        }
        KVLog::logInfo(TAG, "requestUseCdk success");
        action(readAnswer(body));
    });
}

// The text is rewritten before parsing: {"code":"0","data":"[1]"} becomes {"code":"1","data":[1]}
// and yields the array. {"code":"5","message":"used"} has its message renamed to data and yields
// an error with the text "used".
KVModuleCDK::Outcome KVModuleCDK::readAnswer(const std::string& body) {
    std::string t = body;
    replaceAll(t, "\"[", "[");
    replaceAll(t, "]\"", "]");
    replaceAll(t, "\"0\"", "\"1\"");
    replaceAll(t, "message", "data");
    std::string why;
    std::optional<Json> root = plat::readOutsideJson(t, why);
    if (!root || !root->is_object()) {
        KVLog::logError(TAG, "requestUseCdk answer is not JSON: " + body.substr(0, 120));
        return KVError(0, "result is null", "");
    }
    // The default "0" is applied after the rewriting, so an answer without a code is not taken for
    // a success.
    std::string code = KVTools::getStringValue(*root, "code", "0");
    auto data = root->find("data");
    if (data != root->end() && !data->is_null() && code == "1") return *data;
    if (data == root->end() || data->is_null()) return KVError(0, "result is null", "");
    return KVError(0, data->is_string() ? data->get<std::string>() : plat::dumpJson(*data), "");
}

} // namespace KVSDK::Modules::KVModuleCDK
