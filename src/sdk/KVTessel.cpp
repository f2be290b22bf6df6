/*
 * Layers the service's settings over the local defaults and serves typed reads from the merged
 * result. Init merges the defaults first, so reads work before the service has answered, and then
 * sends the request. The answer passes through onAnswer, and every outcome there releases the
 * callbacks waiting in callbackList_. Readers look at mergeJsonData_ alone, so a change to either
 * layer has to be followed by trimMergeJsonData.
 */
#include "sdk/KVTessel.h"

#include <utility>

#include "core/Seams.h"
#include "core/build_config.h"
#include "sdk/KVConfig.h"
#include "sdk/KVHttp.h"
#include "sdk/KVLog.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVTesselMerge.h"
#include "sdk/KVTimer.h"
#include "sdk/KVTools.h"
#include "sdk/KVUserDevice.h"

namespace KVSDK {

namespace {
std::string localText(const char* key) {
    return KVTools::getStringValue(KVConfig::localJsonData(), key, "");
}
} // namespace

void KVTessel::Init() {
    KVLog::logInfo(TAG, "KVTessel Init");
    std::optional<plat::Json> defaults = KVConfig::GetJsonData("t_sdk_tessel_default_tessel");
    localJsonData_ = defaults && defaults->is_object() ? std::move(*defaults) : plat::Json::object();
    trimMergeJsonData();
    std::string why;
    // The closing switch is tested first, so its reason wins. serviceAddress fills `why` only when
    // both sources fail; a local address that is present but empty leaves it empty, and "no
    // address" is logged.
    if (KVTools::getBoolValue(KVConfig::localJsonData(), "s_common_close_tessel", false))
        why = "s_common_close_tessel is set";
    else if (serviceAddress(why).empty() && why.empty())
        why = "no address";
    if (!why.empty()) {
        KVLog::logInfo(TAG, "service tessel is unavailable! " + why);
        // With no request under way the outcome counts as known, so getTrimTesselString answers at
        // once with the merged defaults.
        trimedTessel_ = true;
        return;
    }
    requestService();
}

std::string KVTessel::serviceAddress(std::string& why) {
    std::optional<std::string> local =
        KVTools::getStringValue(KVConfig::localJsonData(), "s_sdk_tessel_addr");
    // A local text wins even when it is empty, so "" here keeps the built-in address from being
    // used.
    if (local) return *local;
    std::string builtIn = build_config::sdkTesselUrl();
    if (builtIn.empty()) why = "no s_sdk_tessel_addr and no built-in address";
    return builtIn;
}

void KVTessel::requestService() {
    std::string why;
    const std::string address = serviceAddress(why);
    KVHttp::Query query;
    query.insert_or_assign("gameid", tesselGameId());
    query.insert_or_assign("version", tesselVersion());
    query.insert_or_assign("qudao", tesselChannelId());
    query.insert_or_assign("uid", KVUserDevice::uuid());
    // The answer can arrive after the singleton is gone, and is then dropped.
    KVHttp::GetRequest(address, query, [](bool ok, const std::string& text) {
        if (KVTessel::hasInstance()) Instance().onAnswer(ok, text);
    });
}

void KVTessel::onAnswer(bool ok, const std::string& text) {
    // On a failed request the text is the reason, not a body to parse.
    if (!ok) return fail(text);
    KVTesselMerge::Answer answer = KVTesselMerge::readAnswer(text);
    switch (answer.kind) {
    case KVTesselMerge::Answer::Kind::Failure:
        return fail(answer.reason);
    case KVTesselMerge::Answer::Kind::Refusal:
        KVLog::logWarning(TAG, "service tessel refused: " + answer.reason);
        // A refusal is a final answer: the defaults stay in force and no retry is booked.
        Seams::KVStatisManager.reportTesselResultWithFailMsg(std::nullopt, answer.reason);
        break;
    case KVTesselMerge::Answer::Kind::Configuration:
        setServiceJsonData(std::move(answer.body));
        // The raw text is reported because the parsed body has already been moved into the service
        // layer.
        Seams::KVStatisManager.reportTesselResultWithFailMsg(text, std::nullopt);
        break;
    }
    // This comes after the merge, so that waiting callbacks receive the service's values and not
    // just the defaults.
    setTrimedTessel(true);
}

void KVTessel::fail(const std::string& reason) {
    KVLog::logError(TAG, "sorn fail. " + reason);
    Seams::KVStatisManager.reportTesselResultWithFailMsg(std::nullopt, reason);
    // Waiting callbacks are released with what is merged so far instead of being held for the
    // retry. If a later attempt succeeds they are not called again; the change events carry that
    // news.
    setTrimedTessel(true);
    // A failed retry comes back through fail and books the next one, so attempts go on until a
    // configuration or a refusal arrives.
    retry_ = KVTimer::callLater(RETRY_DELAY, [] {
        if (KVTessel::hasInstance()) Instance().requestService();
    });
}

void KVTessel::trimMergeJsonData() {
    KVLog::logInfo(TAG, "trimMergeJsonData");
    // The merge is rebuilt from both layers each time, so a key that a new service object no
    // longer has falls back to its default.
    mergeJsonData_ = KVTesselMerge::typedMerge(localJsonData_, serviceJsonData_,
                                               [](const std::string& w) { KVLog::logWarning(TAG, w); });
}

void KVTessel::startWork() {
    (void)Instance();
    KVLog::logInfo(TAG, "KVTessel startWork:KVTessel");
}

void KVTessel::getTrimTesselString(Callback callback) {
    KVTessel& t = Instance();
    if (!callback) return;
    if (t.trimedTessel_)
        callback(mergeJsonString());
    else
        t.callbackList_.push_back(std::move(callback));
}

std::string KVTessel::tesselGameId() {
    return localText("s_sdk_tessel_game_id");
}
std::string KVTessel::tesselChannelId() {
    return localText("s_sdk_tessel_channel_id");
}
std::string KVTessel::tesselVersion() {
    return localText("s_sdk_tessel_version");
}

std::optional<plat::Json> KVTessel::GetJsonData(const std::string& key) {
    return KVTools::GetJsonData(Instance().mergeJsonData_, key);
}
std::optional<std::string> KVTessel::getStringValue(const std::string& key) {
    return KVTools::getStringValue(Instance().mergeJsonData_, key);
}
bool KVTessel::getBoolValue(const std::string& key, bool def) {
    return KVTools::getBoolValue(Instance().mergeJsonData_, key, def);
}
int32_t KVTessel::getIntValue(const std::string& key, int32_t def) {
    return KVTools::getIntValue(Instance().mergeJsonData_, key, def);
}

std::string KVTessel::mergeJsonString() {
    return plat::dumpJson(Instance().mergeJsonData_);
}
std::string KVTessel::localJsonString() {
    return plat::dumpJson(Instance().localJsonData_);
}
std::string KVTessel::serviceJsonString() {
    const KVTessel& t = Instance();
    return t.serviceJsonData_ ? plat::dumpJson(*t.serviceJsonData_) : "{}";
}

void KVTessel::setLocalJsonData(plat::Json value) {
    KVTessel& t = Instance();
    t.localJsonData_ = value.is_object() ? std::move(value) : plat::Json::object();
    t.trimMergeJsonData();
}

void KVTessel::setServiceJsonData(plat::Json value) {
    KVTessel& t = Instance();
    t.serviceJsonData_ = std::move(value);
    // Listeners to this event still read the old merged values, because the merge runs only
    // afterwards; serviceJsonString already shows the new object. By the second event the merged
    // values are new as well.
    KVSDKEventDispatcher::getInstance().dispatchEvent(CMD_SDK_TESSEL_WILL_CHANGE, plat::Json());
    t.trimMergeJsonData();
    KVLog::logInfo(TAG, "tessel_did_change");
    KVSDKEventDispatcher::getInstance().dispatchEvent(CMD_SDK_TESSEL_DID_CHANGE, plat::Json());
}

void KVTessel::setTrimedTessel(bool value) {
    KVTessel& t = Instance();
    // Once known it stays known.
    if (!value || t.trimedTessel_) {
        // Passing false never takes a known outcome back, and a repeated true releases nothing
        // more.
        t.trimedTessel_ = t.trimedTessel_ || value;
        return;
    }
    // The flag is set before the loop so that a callback which calls getTrimTesselString is
    // answered at once and not queued again.
    t.trimedTessel_ = true;
    while (!t.callbackList_.empty()) {
        // Each callback leaves the list before it runs, so it runs once and may itself touch the
        // list. The merged text is built anew for each, in case an earlier callback changed the
        // configuration.
        Callback cb = std::move(t.callbackList_.front());
        t.callbackList_.erase(t.callbackList_.begin());
        cb(mergeJsonString());
    }
}

bool KVTessel::trimedTessel() {
    return Instance().trimedTessel_;
}

} // namespace KVSDK
