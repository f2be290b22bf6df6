/*
 * Builds flat statistics records from game values and SDK fields, queues them in KVStatisStorage
 * and sends them in batches. The posting methods all lead to postQuorvaneWithType, which checks
 * the values, tracks open levels and merges the two sources by the row from KVStatisEnum.
 * uploadOnce takes a batch from the queue, and the HTTP callback tells the queue whether it may
 * forget it. Pause and resume events close and restart the time counts that the online time and
 * level durations are taken from. Settings are read at start and again when the remote text
 * changes.
 */
#include "sdk/KVStatisManager.h"

#include "core/Seams.h"
#include "core/build_config.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/net/Url.h"
#include "platform/time/Clock.h"
#include "sdk/KVChannelInfo.h"
#include "sdk/KVConfig.h"
#include "sdk/KVHttp.h"
#include "sdk/KVLog.h"
#include "sdk/KVStatisStorage.h"
#include "sdk/KVTessel.h"
#include "sdk/KVTools.h"
#include "sdk/KVUserDevice.h"

namespace KVSDK {

namespace {

constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss";

// Uses the engine's clock while an engine exists and the local clock otherwise, so times can also
// be taken without an engine.
int64_t nowTicks() {
    if (plat::Engine* e = plat::Engine::current()) return e->clock().nowTicks();
    return plat::LocalClock().nowTicks();
}

// Whole seconds from `from` to now, fraction dropped toward zero.
int64_t secondsSince(int64_t from) {
    return (nowTicks() - from) / plat::kTicksPerSecond;
}

// `duration` matters only for D; the other fields are read at the moment the record is built.
std::string fieldText(KVStatisField f, int64_t duration) {
    switch (f) {
    case KVStatisField::T:
        return KVTools::GetTime(kTimeFormat);
    case KVStatisField::U:
        return KVUserDevice::uuid();
    case KVStatisField::E:
        return "";
    case KVStatisField::V:
        return KVTessel::tesselVersion();
    case KVStatisField::S:
        return KVStatisManager::Instance().kvsdkVersion;
    case KVStatisField::C:
        return KVTessel::tesselChannelId();
    case KVStatisField::D:
        return std::to_string(duration);
    }
    return "";
}

std::vector<std::string> startGameFields() {
    const KVChannelInfo& info = KVChannelInfo::channelInfo();
    std::vector<std::string> out;
    for (KVStartGameField f : KVStatisEnum::startGameFields()) {
        using G = KVStartGameField;
        switch (f) {
        case G::uuid:
            out.push_back(KVUserDevice::uuid());
            break;
        case G::deviceUniqueId:
            out.push_back(KVTools::DeviceUniqueIdentifier());
            break;
        case G::gameName:
            out.push_back(KVConfig::getStringValue("s_game_name").value_or(""));
            break;
        case G::tesselGameId:
            out.push_back(KVTessel::tesselGameId());
            break;
        case G::channelId:
            out.push_back(KVTessel::tesselChannelId());
            break;
        case G::version:
            out.push_back(KVTessel::tesselVersion());
            break;
        case G::osVersionMessage:
            out.push_back(info.osVersionMessage);
            break;
        case G::gameStartText:
            out.push_back("gameStart");
            break;
        case G::sdkVersion:
            out.push_back(KVStatisManager::Instance().kvsdkVersion);
            break;
        case G::equipmentModel:
            out.push_back(info.equipmentModel);
            break;
        case G::appName:
            out.push_back(info.appName);
            break;
        // The five empty entries still add a text, since every later field would otherwise move
        // one place forward.
        default:
            out.push_back("");
            break;
        }
    }
    return out;
}

} // namespace

// Settings must be read before the startGame record is posted: it carries kvsdkVersion, and while
// isStartStatis is still false it would be checked but not queued. The start time is its single
// game value and takes place 0, which with the sixteen SDK fields makes 17 entries.
void KVStatisManager::Init() {
    KVLog::logInfo(TAG, "KVStatisManager Init");
    gameStartTimeFormattedStr = KVTools::GetTime(kTimeFormat);
    isGameShowDate = nowTicks();
    KVSDKEventDispatcher& bus = KVSDKEventDispatcher::getInstance();
    auto settings = makeEventCallBack([](KVEvent&) { Instance().readSettings(); });
    auto resume = makeEventCallBack([](KVEvent&) { Instance().onForeground(); });
    auto pause = makeEventCallBack([](KVEvent&) { Instance().onBackground(); });
    bus.addEventListener(KVTessel::CMD_SDK_TESSEL_DID_CHANGE, KVEvent::PRIORITY_TWO, settings);
    bus.addEventListener(CMD_SDK_ON_GAME_RESUME, KVEvent::PRIORITY_TWO, resume);
    bus.addEventListener(CMD_SDK_ON_GAME_PAUSE, KVEvent::PRIORITY_TWO, pause);
    listeners_ = {settings, resume, pause};
    readSettings();
    postQuorvaneWithType(KVStatisReportType::startGame, {gameStartTimeFormattedStr});
}

void KVStatisManager::readSettings() {
    isStartStatis = KVConfig::getIntValue("i_sdk_quorvane_mode", 0) != 0;
    statisAppid = KVConfig::getStringValue("s_sdk_quorvane_game_id").value_or("");
    kvsdkVersion = KVConfig::getStringValue("s_sdk_version").value_or("");
    accountAddr = KVConfig::getStringValue("s_sdk_quorvane_url").value_or(build_config::sdkQuorvaneUrl());
    const std::optional<KVChannelInfo> ch = KVChannelInfo::getTypeInfo(KVChannelInfo::Type::channel);
    isQuorvaneEncrypt = ch ? ch->isSupportQuorvaneEncrypt : true;
    if (isStartStatis) {
        // This method runs again on each settings change, so an existing timer is kept; a second
        // loop would upload twice per interval.
        if (!timer) {
            timer = KVTimer::callLoop(UPLOAD_INTERVAL, [] { uploadOnce(); });
        }
    } else if (timer) {
        timer->stop();
        timer.reset();
    }
}

// The call to Instance is what does the work: the first one runs Init, which records the start and
// sets up the timer. Later calls just log the state.
void KVStatisManager::startWork() {
    KVStatisManager& self = Instance();
    KVLog::logInfo(TAG, std::string("KVStatisManager startWork:") + (self.isStartStatis ? "True" : "False"));
}

// The first element selects the type by posting name and is removed; the rest are the game's
// values. Empty input or an unknown name gives false.
bool KVStatisManager::postStatisTypeNameData(const std::vector<std::string>& data) {
    if (data.empty()) return false;
    const std::optional<KVStatisReportType> type = KVStatisEnum::typeFromName(data[0]);
    if (!type) return false;
    return postQuorvaneWithType(*type, std::vector<std::string>(data.begin() + 1, data.end()));
}

// Same as postStatisTypeNameData, but the first element is a number text, so "1" and "6" also
// reach startGame and onlineTime, which have no posting name.
bool KVStatisManager::postSornData(const std::vector<std::string>& data) {
    if (data.empty()) return false;
    const std::optional<KVStatisReportType> type = KVStatisEnum::typeFromNumber(data[0]);
    if (!type) return false;
    return postQuorvaneWithType(*type, std::vector<std::string>(data.begin() + 1, data.end()));
}

// True means the values fit the record's layout, not that a record was queued: with statistics off
// the result is the same. Level tracking comes before that check, so levels are followed in both
// cases.
bool KVStatisManager::postQuorvaneWithType(KVStatisReportType type, const std::vector<std::string>& data) {
    KVStatisManager& self = Instance();
    const KVStatisTypeRow* row = KVStatisEnum::row(type);
    if (!row) {
        KVLog::logWarning(TAG, "KVStatisReportType type错误");
        return false;
    }
    std::vector<std::string> sdk;
    int64_t duration = 0;
    if (type == KVStatisReportType::startGame) {
        sdk = startGameFields();
    } else {
        if (type == KVStatisReportType::levelStart) {
            if (data.empty()) {
                KVLog::logWarning(TAG, "没有关卡名");
                return false;
            }
            const std::string& level = data[0];
            // A level can be open just once; a second start is refused so that it can't overwrite
            // the running start time.
            if (self.levelStartMsgList.count(level)) {
                KVLog::logWarning(TAG, "该关卡已经开始");
                return false;
            }
            self.levelStartMsgList[level] = nowTicks();
            self.level_2_isGuide[level] = data.size() >= 3 ? data[2] : "0";
        } else if (type == KVStatisReportType::levelComplete) {
            if (data.size() < 2) {
                KVLog::logWarning(TAG, "没有关卡名");
                return false;
            }
            const std::string& level = data[0];
            auto it = self.levelStartMsgList.find(level);
            if (it == self.levelStartMsgList.end()) {
                KVLog::logWarning(TAG, "该关卡并未开始");
                return false;
            }
            duration = secondsSince(it->second);
            // A duration outside 0 to 1000 seconds is reported as 0: 1000 stays 1000, 1001 becomes
            // 0, and so does a negative value after the clock was set back.
            if (duration > 1000 || duration < 0) duration = 0;
            // Only "1" and "0" end the level. Another result, such as the "pause" sent by
            // onBackground, reports the time so far and leaves the level open for a later
            // completion.
            if (data[1] == "1" || data[1] == "0") {
                self.levelStartMsgList.erase(it);
                self.level_2_isGuide.erase(level);
            }
        }
        for (KVStatisField f : row->sdkFields)
            sdk.push_back(fieldText(f, duration));
    }

    std::vector<std::string> record;
    std::size_t si = 0, di = 0;
    const std::vector<int32_t>& pos = row->sdkPositions;
    // The record's current size is the next place to fill: an SDK field if that place is in `pos`,
    // else the next game value. For tesselRequest with four game values, places 0 to 2 are SDK
    // fields, 3 and 4 game values, 5 and 6 SDK fields, and the last two game values follow at 7
    // and 8.
    while (si < pos.size() || di < data.size()) {
        if (si >= pos.size()) {
            record.insert(record.end(), data.begin() + static_cast<std::ptrdiff_t>(di), data.end());
            break;
        }
        if (static_cast<std::size_t>(pos[si]) == record.size()) {
            if (si >= sdk.size()) {
                KVLog::logWarning(TAG, "SDK上传占位出错");
                return false;
            }
            record.push_back(sdk[si++]);
        } else {
            // Too few game values to reach the next SDK place. levelStart with just a level name
            // fills place 3, then has nothing for place 4 and is refused.
            if (di >= data.size()) {
                KVLog::logWarning(TAG, "GAME上传占位出错");
                return false;
            }
            record.push_back(data[di++]);
        }
    }
    KVLog::logInfo(TAG, "数据验证成功");
    if (!self.isStartStatis) {
        KVLog::logInfo(TAG, "KVStatisManager 未开启");
        return true;
    }
    plat::Json item = plat::Json::object();
    // With the id "77", a levelStart record gets "77-8". The item is stored as finished JSON text,
    // so uploadOnce can join items without parsing them.
    item["typeid"] = self.statisAppid + "-" + row->number;
    item["updata"] = record;
    KVStatisStorage::saveItem(plat::dumpJson(item));
    return true;
}

void KVStatisManager::uploadOnce() {
    KVStatisManager& self = Instance();
    const int32_t n = std::min(KVStatis_quorvane_max_count, KVStatisStorage::cacheNum());
    if (n <= 0) return;
    // Checked before popItems, so without an address the records stay in the queue.
    if (self.accountAddr.empty()) {
        KVLog::logWarning(TAG, "no statistics address, nothing uploaded");
        return;
    }
    uint64_t batch = 0;
    const std::vector<std::string> items = KVStatisStorage::popItems(n, &batch);
    std::string body = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) body += ",";
        body += items[i];
    }
    body += "]";
    KVLog::logInfo(TAG, "postString:" + body);
    if (self.isQuorvaneEncrypt) {
        // The batch id is captured by value because the answer comes after this call's locals may
        // be gone. A failed batch goes back to the queue through batchDone.
        KVHttp::PostEncryption(self.accountAddr, body, [batch](bool ok, const std::string&) {
            KVLog::logInfo(TAG, ok ? "加密上报成功" : "加密上报失败");
            KVStatisStorage::batchDone(batch, ok);
        });
    } else {
        plat::HttpForm form;
        form.add("updata", body);
        KVHttp::PostRequest(self.accountAddr, form, [batch](bool ok, const std::string&) {
            KVLog::logInfo(TAG, ok ? "普通上报成功" : "普通上报失败");
            KVStatisStorage::batchDone(batch, ok);
        });
    }
}

// Does nothing if already in the background, so a repeated pause event doesn't report the same
// time twice.
void KVStatisManager::onBackground() {
    if (!isGameShow) return;
    isGameShow = false;
    int64_t seconds = secondsSince(isGameShowDate);
    // 86400 seconds, one full day, is the longest time reported; longer or negative spans become
    // 0.
    if (seconds >= 86401 || seconds < 0) seconds = 0;
    postQuorvaneWithType(KVStatisReportType::onlineTime,
                         {gameStartTimeFormattedStr, std::to_string(seconds)});
    // Loops over a copy because postQuorvaneWithType works on levelStartMsgList and can erase from
    // it. The eight values fill places 3 to 10 of the levelComplete record.
    const std::map<std::string, int64_t> started = levelStartMsgList;
    for (const auto& [level, ticks] : started) {
        auto g = level_2_isGuide.find(level);
        const std::string guide = g == level_2_isGuide.end() ? "0" : g->second;
        postQuorvaneWithType(KVStatisReportType::levelComplete, {level, "pause", "", "", "", "", "", guide});
    }
    // Comes last so that the records just queued can go out now, as far as the batch limit allows;
    // older ones go first.
    uploadOnce();
}

// Restarts the online count and every open level's count, which keeps background time out of both.
// A level started at 0 s, paused at 60 s, resumed at 300 s and completed at 330 s reports 60 for
// the pause and 30 at the end.
void KVStatisManager::onForeground() {
    if (isGameShow) return;
    isGameShow = true;
    isGameShowDate = nowTicks();
    for (auto& [level, ticks] : levelStartMsgList)
        ticks = isGameShowDate;
}

void KVStatisManager::reportTesselResultWithFailMsg(std::optional<std::string> tesselText,
                                                    std::optional<std::string> failMsg) {
    KVStatisManager& self = Instance();
    std::string status, fail, text;
    if (!tesselText || tesselText->empty()) {
        fail = cutUtf16(failMsg.value_or(""), kTextCut);
        // Each failure text is reported at most five times per run. The count is keyed by the
        // shortened text, so messages that agree in their first 120 units share it, and a missing
        // message counts under "".
        int32_t& count = self.tesselFailMsgCountMap[fail];
        if (count >= 5) return;
        ++count;
        status = "failed";
    } else {
        status = "success";
        text = cutUtf16(*tesselText, kTextCut);
    }
    postStatisTypeNameData({"tesselRequest", "tesselRequest", status, fail, text});
}

// Our own rule, not the publisher service's: a build that uploads there needs that service's rule.
std::uint8_t KVStatisManager::scrambleMask(const std::string& body) {
    // The result lies in 1 to 255, so it fits one byte and is never 0: 254 bytes give 255, and 255
    // bytes give 1 again.
    return static_cast<std::uint8_t>(1 + body.size() % 255);
}

std::string KVStatisManager::cutUtf16(const std::string& text, std::size_t units) {
    std::size_t used = 0, i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the UTF-8 length. A byte that can't lead a character counts as
        // length 1, so the loop still moves on through malformed text.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + len > text.size()) len = text.size() - i;
        // A four-byte character takes two UTF-16 units. With one unit left it is dropped whole, so
        // a letter followed by such a character, cut to 2 units, gives the letter alone.
        const std::size_t u = len == 4 ? 2 : 1;
        if (used + u > units) break;
        used += u;
        i += len;
    }
    return text.substr(0, i);
}

void KVStatisManager::fillSeams() {
    Seams::fill([] {
        // Filling these entries doesn't create the recorder; the first reported outcome does,
        // through Instance.
        Seams::KVHttp.scrambleMask = [](const std::string& body) { return scrambleMask(body); };
        Seams::KVStatisManager.reportTesselResultWithFailMsg = [](std::optional<std::string> text,
                                                                  std::optional<std::string> fail) {
            reportTesselResultWithFailMsg(std::move(text), std::move(fail));
        };
    });
}

} // namespace KVSDK
