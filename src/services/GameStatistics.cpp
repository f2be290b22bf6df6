/*
 * Turns game events into flat text lists and passes them to the SDK bridge. The statis... methods
 * build the fixed fields, send() appends the guide flag and the extra texts, and postQuorvane()
 * counts the list and sends it as a JSON array. Field order is the message format, since the
 * values carry no names. Once-only events also go through onceEventId, which init() loads and
 * saveData() writes back whole.
 */
#include "services/GameStatistics.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/FileRecord.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"
#include "services/SdkBridge.h"

using plat::Log;

namespace {
// Registers the hook during static initialization; the comma expression only gives the constant a
// value to hold.
[[maybe_unused]] const bool kResetHooked =
    (plat::Engine::addResetHook([] { GameStatistics::reset(); }), true);

// A function-local static is built on first use, so it does not depend on the initialization order
// of other source files.
std::function<bool()>& guideProbe() {
    static std::function<bool()> probe;
    return probe;
}

// Builds the counting key: {"buyAction", "menu", "shop", "0", "1"} becomes
// "buyAction-menu-shop-0-1".
std::string join(const GameStatistics::Strings& data) {
    std::string key;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i) key += '-';
        key += data[i];
    }
    return key;
}
} // namespace

bool GameStatistics::isGuiding() {
    const auto& probe = guideProbe();
    // Calling an empty std::function throws, so the probe is tested first; no probe means not
    // guiding.
    return probe && probe();
}

void GameStatistics::setGuideProbe(std::function<bool()> probe) {
    guideProbe() = std::move(probe);
}

bool GameStatistics::init() {
    const std::optional<std::string> text = FileRecord::getData(SAVE_KEY);
    if (!text || text->empty()) return true;
    std::optional<plat::Json> j = plat::tryParseJson(*text);
    // Ids are gathered in a local map, so a bad entry halfway leaves no partial set. For
    // {"a":1,"b":"x"} the loop stops at "b", the set is cleared and the result is false. Only the
    // keys matter: each accepted number is stored as 1.
    plat::OrderedMap<std::string, int> ids;
    bool ok = j && j->is_object();
    if (ok) {
        for (const auto& [id, value] : j->items()) {
            if (!value.is_number()) {
                ok = false;
                break;
            }
            ids.insert_or_assign(id, 1);
        }
    }
    if (!ok) {
        Log::error(::fmt::format("GameStatistics.init: \"{}\" is not a JSON object of numbers: {}", SAVE_KEY,
                                 SdkBridge::clip(*text, 256)));
        onceEventId.clear();
        return false;
    }
    onceEventId = std::move(ids);
    return true;
}

void GameStatistics::saveData() {
    plat::Json j = plat::Json::object();
    for (const auto& [id, value] : onceEventId)
        j[id] = value;
    FileRecord::setData(SAVE_KEY, j.dump());
}

void GameStatistics::insertUserParams(Strings& data, const Strings& userParams) {
    data.insert(data.end(), userParams.begin(), userParams.end());
}

// `data` is a copy that grows here. Outside a guide, a stage start with "12", "enter" and one
// extra "x" is sent as levelStart, 12, enter, 0, x.
void GameStatistics::send(Strings data, const Strings& userParams) {
    data.push_back(isGuiding() ? "1" : "0");
    insertUserParams(data, userParams);
    postQuorvane(data);
}

void GameStatistics::postQuorvane(const Strings& data) {
    // Tested before the count, so test_data holds only events that were passed on.
    if (!enable) return;
    ++test_data[join(data)];
    plat::Json array = plat::Json::array();
    for (const auto& s : data)
        array.push_back(s);
    SdkBridge::sendJson(CMD, array);
}

void GameStatistics::statisOnStageStart(const std::string& stageName, const std::string& reason,
                                        const Strings& userParams) {
    send({"levelStart", stageName, reason}, userParams);
}

void GameStatistics::statisOnStageEnd(const std::string& stageName, bool isPass, const std::string& reason,
                                      const Strings& userParams) {
    // The five fixed zeros hold their places in the list, which puts the guide flag at index 9.
    send({"levelComplete", stageName, isPass ? "1" : "0", reason, "0", "0", "0", "0", "0"}, userParams);
}

void GameStatistics::statisOnAddItemAmount(const std::string& itemId, int amountDelta,
                                           const std::string& reason, const Strings& userParams) {
    // The third field gives the direction, "1" for added and "0" for removed in the method below;
    // amountDelta is written with the sign the caller gave it.
    send({"coinChange", itemId, "1", std::to_string(amountDelta), reason}, userParams);
}

void GameStatistics::statisOnSubItemAmount(const std::string& itemId, int amountDelta,
                                           const std::string& reason, const Strings& userParams) {
    send({"coinChange", itemId, "0", std::to_string(amountDelta), reason}, userParams);
}

void GameStatistics::statisOnItemBought(const std::optional<std::string>& shopId, int amount,
                                        const std::string& reason, const Strings& userParams) {
    // Widened before taking the absolute value: -2147483648 has no positive counterpart in a
    // 32-bit int, but becomes 2147483648 here.
    const int64_t magnitude = std::llabs(static_cast<long long>(amount));
    send({"itemBuy", shopId.value_or(""), std::to_string(magnitude), reason}, userParams);
}

void GameStatistics::statisOnBuyAction(const std::string& reason, const std::string& shopName,
                                       const std::string& result, const Strings& userParams) {
    send({"buyAction", reason, shopName, result}, userParams);
}

void GameStatistics::statisCommonEvent(const std::string& id, const std::string& param1,
                                       const std::string& param2, const Strings& userParams) {
    send({"commonEvent", id, param1, param2}, userParams);
}

void GameStatistics::statisVideoPointEvent(const std::string& adStatisticsId, const std::string& state,
                                           const Strings& userParams) {
    send({"videoPointEvent", adStatisticsId, state}, userParams);
}

void GameStatistics::statisCommonEventOnce(const std::string& id) {
    // Relies on init() having loaded the saved ids. Before that, a known id would pass as new, and
    // saveData() would replace the stored set with the few ids in memory.
    if (onceEventId.find(id) != onceEventId.end()) return;
    onceEventId.insert_or_assign(id, 1);
    saveData();
    statisCommonEvent(id, "0", "0");
}

std::string GameStatistics::getStrInfo() {
    std::string out;
    for (const auto& [text, count] : test_data)
        out += ::fmt::format("[{}] [{}]\n", text, count);
    return out;
}

void GameStatistics::logAllData() {
    Log::info("--- statistics start ---");
    Log::info(getStrInfo());
    Log::info("--- statistics end ---");
}

// Clears memory only; the saved ids stay in the record until init() reads them again.
void GameStatistics::reset() {
    enable = true;
    test_data.clear();
    onceEventId.clear();
    guideProbe() = nullptr;
}
