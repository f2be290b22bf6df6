// The ad counters and the condition expressions of the ad tree. Counters count, per period, how
// often ads were requested, shown, clicked, failed and closed by the user, per template and per
// ad type; they live in memory, are written every tenth change and at each pause, and are read
// back at start. An expression is infix over counter keys of the current configuration; anything
// malformed evaluates to false.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVSingleton.h"

namespace KVSDK {

// One stored counter: the key, its count and the period stamp of its last change.
struct KVAdvExpCacheItem {
    std::string exp_name;
    int32_t exp_value = 0;
    std::string exp_time;
};

// One operator: its precedence and what it gives for (L, R).
struct KVAdvExpSymBolItem {
    int32_t order = 0;
    int32_t argCount = 2;
    double (*handler)(double, double) = nullptr;
};

class KVAdvExpManager : public KVSingleton<KVAdvExpManager> {
  public:
    static constexpr const char* TAG = "Base/Ad/KVAdvExpManager";
    // "%d" is part of the key; the statistics game id follows it.
    static constexpr const char* RECORD_KEY_PREFIX = "KVAdvExpManager_record_%d";
    static constexpr const char* GAME_ID_KEY = "s_sdk_quorvane_game_id";
    static constexpr const char* PAUSE_EVENT = "/sdk/onGamePause";
    static constexpr int32_t SAVE_EVERY = 10;
    // Operator lengths tried, longest first.
    static constexpr std::array<int32_t, 2> SYMBOLKeys{2, 1};
    // Operator text -> operator.
    static const std::map<std::string, KVAdvExpSymBolItem, std::less<>>& SYMBOL();

    // Logs "calcExp：" + exp and evaluates it.
    static bool calcExp(const std::string& exp);
    // Counts one change of the key (ignored when the key does not exist).
    static void updateExpValue(const std::string& expKey);
    // The keys that exist for the current configuration (replaces the previous list).
    static void updateExpKeys(const std::vector<std::string>& expKeyArray);

    void Init() override;
    // Reads the stored record, keeping only entries of the current period.
    void getExpValueCache();
    void saveExpValueCache();
    // The period stamp of the key now, by its first character.
    std::string getKeyTimeString(const std::string& key) const;
    // The current count of the key; 0 for a key that does not exist or whose period has passed.
    double getStoreValue(const std::string& key);
    void setStoreValue(const std::string& key);
    // Infix text -> tokens (operands before their operator, read from the end).
    std::vector<std::string> trimCalcExp(const std::string& exp) const;
    bool calcExpResults(const std::string& exp);

    // The period stamp of `period` ('d', 'w', 'm', 'y'; anything else is a day) at local ticks.
    static std::string periodStamp(char period, int64_t localTicks);

    const std::vector<std::string>& availableExpKeyArray() const { return availableExpKeyArray_; }
    const std::map<std::string, KVAdvExpCacheItem>& expValueCache() const { return expValueCache_; }
    int32_t updateValue() const { return updateValue_; }
    const std::string& recordKey() const { return recordKey_; }
    // Whether the record key is one the storage accepts (otherwise counters stay in memory).
    bool recordStorable() const { return recordStorable_; }

    // The JSON form of one counter and of the whole record.
    static plat::Json toJson(const KVAdvExpCacheItem& item);
    plat::Json recordJson() const;

  private:
    bool hasKey(const std::string& key) const { return availableKeys_.count(key) != 0; }

    std::vector<std::string> availableExpKeyArray_;
    std::set<std::string, std::less<>> availableKeys_;
    std::map<std::string, KVAdvExpCacheItem> expValueCache_;
    int32_t updateValue_ = SAVE_EVERY;
    std::string recordKey_;
    bool recordStorable_ = true;
    std::shared_ptr<KVEvent::KVEventCallBack> pauseListener_;
};

} // namespace KVSDK
