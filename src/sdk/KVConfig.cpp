/*
 * Loads the local settings, lays the remote ones over them and answers typed reads from the
 * result. Init sets the local part first and then merges, because the remote client reads the
 * local settings while it is being made. Later remote changes and setLocalJsonData go through the
 * same merge, so both inputs stay separate and the merged copy can be rebuilt at any time.
 */
#include "sdk/KVConfig.h"

#include <limits>

#include "sdk/KVLog.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVTessel.h"
#include "sdk/KVTools.h"
#include "sdk/KVUserDevice.h"

namespace KVSDK {

namespace {
// A function-local static, so callers can be given a reference that stays valid when there is no
// configuration.
const plat::Json& emptyObject() {
    static const plat::Json e = plat::Json::object();
    return e;
}

// The device record reads its texts through the configuration classes.
[[maybe_unused]] const bool kDeviceHooked = [] {
    KVUserDevice::configText = [](const std::string& key) { return KVConfig::getStringValue(key); };
    KVUserDevice::tesselChannelId = [] { return KVTessel::tesselChannelId(); };
    return true;
}();
} // namespace

void KVConfig::Init() {
    KVLog::logInfo(TAG, "KVConfig Init");
    // Every remote change is merged here before any other listener reads the configuration.
    onDidChange_ = makeEventCallBack([this](KVEvent&) { trimMergeJsonData(); });
    KVSDKEventDispatcher::getInstance().addEventListener(KVTessel::CMD_SDK_TESSEL_DID_CHANGE,
                                                         std::numeric_limits<int32_t>::max(), onDidChange_);
    std::optional<plat::Json> local = KVTools::Readjson(CONFIG_FILE_NAME);
    if (local && !local->is_object()) {
        KVLog::logError(TAG, std::string(CONFIG_FILE_NAME) + " is not a JSON object; starting from {}");
        local.reset();
    }
    // A missing or rejected file becomes an empty object, so the merge still has something to
    // write into.
    localJsonData_ = local ? std::move(*local) : plat::Json::object();
    trimMergeJsonData();
}

// Starts from the local settings each time, so a key the remote side drops falls back to its local
// value. With local {a:1, b:2} and remote {b:3, c:4} the result is {a:1, b:3, c:4}. Nested objects
// are replaced whole.
void KVConfig::trimMergeJsonData() {
    KVLog::logInfo(TAG, "trimMergeJsonData");
    plat::Json merged = localJsonData_ ? *localJsonData_ : plat::Json::object();
    // The remote client is made by this first merge; it reads the local configuration set above.
    std::optional<plat::Json> remote = plat::tryParseJson(KVTessel::mergeJsonString());
    // Remote text that does not parse, or is not an object, leaves the local settings alone in the
    // result.
    if (remote && remote->is_object())
        for (const auto& [key, value] : remote->items())
            merged[key] = value;
    // Stored as the last step, so reads made during the merge see the previous result, or the
    // local settings on the first run.
    mergeJsonData_ = std::move(merged);
}

// The middle case serves the first merge, when the remote client reads settings before any merged
// copy exists.
const plat::Json& KVConfig::current() const {
    if (mergeJsonData_) return *mergeJsonData_;
    if (localJsonData_) return *localJsonData_;
    return emptyObject();
}

std::optional<std::string> KVConfig::getStringValue(const std::string& key) {
    return KVTools::getStringValue(Instance().current(), key);
}

int32_t KVConfig::getIntValue(const std::string& key, int32_t def) {
    return KVTools::getIntValue(Instance().current(), key, def);
}

bool KVConfig::getBoolValue(const std::string& key, bool def) {
    return KVTools::getBoolValue(Instance().current(), key, def);
}

std::optional<plat::Json> KVConfig::GetJsonData(const std::string& key) {
    return KVTools::GetJsonData(Instance().current(), key);
}

void KVConfig::setLocalJsonData(plat::Json value) {
    KVConfig& c = Instance();
    // The old local object is dropped, not merged into; remote values still win over the new one
    // for equal keys.
    c.localJsonData_ = std::move(value);
    c.trimMergeJsonData();
}

const plat::Json& KVConfig::localJsonData() {
    const KVConfig& c = Instance();
    return c.localJsonData_ ? *c.localJsonData_ : emptyObject();
}

std::string KVConfig::localJsonString() {
    const KVConfig& c = Instance();
    return c.localJsonData_ ? plat::dumpJson(*c.localJsonData_) : "{}";
}

std::string KVConfig::mergeJsonString() {
    const KVConfig& c = Instance();
    return c.mergeJsonData_ ? plat::dumpJson(*c.mergeJsonData_) : "{}";
}

} // namespace KVSDK
