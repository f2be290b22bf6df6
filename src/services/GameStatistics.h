// The statistics reporter: every analytics event is a flat list of texts (the event name, its
// fields, the guide flag, then any extra texts) sent to the SDK as "/c/postQuorvane". Each
// distinct event text is counted in memory for the developer tools; the ids of once-only events
// are kept in the save record.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/OrderedMap.h"

// The result field of "buyAction".
struct STORE_STATISTICS_STATE {
    static constexpr const char* SHOW = "0";
    static constexpr const char* BUY = "1";
    static constexpr const char* SUCCESS = "2";
};

// The first parameter of a quest's "commonEvent".
struct QUEST_STATISTICS_STATE {
    static constexpr int FINISHED = 0;
    static constexpr int COMMIT = 1;
};

class GameStatistics {
  public:
    using Strings = std::vector<std::string>;

    static constexpr const char* SAVE_KEY = "key_statistics";
    static constexpr const char* CMD = "/c/postQuorvane";

    // When false nothing is sent or counted.
    static inline bool enable = true;
    // Event text (all strings joined with "-") -> times sent in this run; sorted by text.
    static inline std::map<std::string, int> test_data;
    // Ids already sent through statisCommonEventOnce -> 1.
    static inline plat::OrderedMap<std::string, int> onceEventId;

    // "1" while a tutorial guide is running. The guide manager installs its probe when it
    // exists; without one no guide runs.
    static bool isGuiding();
    static void setGuideProbe(std::function<bool()> probe);

    // Loads the once-only ids from the save record; false (logged, set left empty) when the saved
    // text is not a JSON object of numbers.
    static bool init();
    static void saveData();

    static void statisOnStageStart(const std::string& stageName, const std::string& reason,
                                   const Strings& userParams = {});
    static void statisOnStageEnd(const std::string& stageName, bool isPass, const std::string& reason,
                                 const Strings& userParams = {});
    static void statisOnAddItemAmount(const std::string& itemId, int amountDelta, const std::string& reason,
                                      const Strings& userParams = {});
    static void statisOnSubItemAmount(const std::string& itemId, int amountDelta, const std::string& reason,
                                      const Strings& userParams = {});
    // A null shopId is sent as an empty text; the amount as its absolute value.
    static void statisOnItemBought(const std::optional<std::string>& shopId, int amount,
                                   const std::string& reason, const Strings& userParams = {});
    static void statisOnBuyAction(const std::string& reason, const std::string& shopName,
                                  const std::string& result, const Strings& userParams = {});
    static void statisCommonEvent(const std::string& id, const std::string& param1, const std::string& param2,
                                  const Strings& userParams = {});
    static void statisVideoPointEvent(const std::string& adStatisticsId, const std::string& state,
                                      const Strings& userParams = {});
    // Sent once ever: the id is remembered in the save record.
    static void statisCommonEventOnce(const std::string& id);

    // Counts the event and sends it.
    static void postQuorvane(const Strings& data);
    static void insertUserParams(Strings& data, const Strings& userParams);

    // "[event text] [count]" lines, sorted by event text.
    static std::string getStrInfo();
    static void logAllData();

    // Back to the state at launch (a new engine starts fresh).
    static void reset();

  private:
    // The event with the guide flag and the extras appended, then sent.
    static void send(Strings data, const Strings& userParams);
};
