// Items that refill over time (energy): a fixed gain per elapsed interval up to a cap, and a top-up
// to the cap at the first launch of each calendar day. Nothing ticks: the bag asks for a refresh
// before every read, and the day top-up runs on the module's first frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/OrderedMap.h"
#include "platform/scene/Component.h"

// One refill clock.
struct AutoIncreaseData {
    int64_t time = 0;  // seconds from year 1, local: where the next interval starts
    int32_t added = 0; // extra gain per interval on top of the row's increaseCount
};

class mAutoIncreaseItem : public plat::Component {
  public:
    static constexpr const char* SAVE_KEY = "aotu_increase_data";
    static constexpr const char* TIME_KEY = "auto_time_data";

    static inline mAutoIncreaseItem* Inst = nullptr;
    // Set while a refresh runs: the refill's own reads of the bag come back here.
    static inline bool lock_tag = false;

    plat::OrderedMap<std::string, AutoIncreaseData> m_data;
    // When the last day top-up ran.
    int64_t autoDayTime = 0;

    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;

    // Credits the refill of one item; an item without a clock is left alone.
    void refresh(std::string_view itemId);
    // Credits the refill of every item with a clock, in clock order.
    void refresh();
    // Grants what accrued since lastTime and returns the item's new clock time.
    int64_t refreshItemTime(std::string_view itemId, int64_t lastTime);
    int getMaxCount(std::string_view itemId);
    // The clock restarts now (not saved).
    void resetTime(std::string_view itemId);
    // Clock time plus the interval; 0 without a clock.
    int64_t getNextTime(std::string_view itemId);
    // The interval when the item has a clock, else 0.
    int getIncreaseDelta(std::string_view itemId);

    void saveRecord();

    static std::string encodeClocks(const plat::OrderedMap<std::string, AutoIncreaseData>& clocks);
    // False when the text is not an object of clocks.
    static bool decodeClocks(std::string_view text, plat::OrderedMap<std::string, AutoIncreaseData>& out);

    static void reset();

  private:
    void ensureStarted();
    // True when the clock moved.
    bool refreshOne(const std::string& itemId, AutoIncreaseData& clock);

    bool started_ = false;
};
