// Refilling items: the lazy refill on read, the cap, the day top-up at a date's first launch, and
// launches over the saved clocks.
#include <gtest/gtest.h>

#include <any>
#include <climits>
#include <string>
#include <vector>

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/db.h"
#include "progression/mAutoIncreaseItem.h"
#include "progression/mItem.h"
#include "support/progression/ProgressionFixture.h"

namespace {

// Exercises item refilling through the bag: energy's amount and clock are planted, then a bag read
// is made, and that read is what credits the elapsed time. SetUp starts the modules first and
// subscribes afterwards, so only later changes are recorded. The checks compare the returned
// amount, the clock in the refill module and the recorded change events. The relaunch tests build
// the modules again over the saved records, so values planted straight in memory have to be saved
// first. Rows of the refill table are edited in place to vary the rules.
class AutoRefill : public nwtest::ProgressionFixture {
  protected:
    void SetUp() override {
        ProgressionFixture::SetUp();
        listen();
    }
    void listen() {
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::ITEM_CHANGE, [this](const std::any& a) {
            // The any has to hold exactly an ItemChangeEvent pointer, or the cast throws. The
            // fields are copied, so a recorded change outlives its event.
            const auto* e = std::any_cast<ItemChangeEvent*>(a);
            changes.push_back({e->itemId, e->changeCount, e->reason});
        });
    }
    struct Change {
        std::string itemId;
        int changeCount;
        int reason;
        bool operator==(const Change&) const = default;
    };
    mItem& bag() { return *mItem::Inst; }
    mAutoIncreaseItem& refill() { return *mAutoIncreaseItem::Inst; }
    db_d::auto_increase_db& energyRow() { return *db::get_auto_increase_db_map().get(ITEM_ID::ENERGY); }
    int64_t& energyClock() { return refill().m_data.get(ITEM_ID::ENERGY)->time; }
    // Energy at `amount` with its clock `ago` seconds back, nothing announced yet.
    void prepare(int amount, int64_t ago) {
        // setItem announces a change itself, which is why the list is cleared last. The clock is
        // written after it so that the next read starts from exactly `ago`.
        bag().setItem(ITEM_ID::ENERGY, amount);
        energyClock() = now() - ago;
        changes.clear();
    }

    std::vector<Change> changes;
};

using ProgressionLaunch = AutoRefill;

TEST_F(AutoRefill, AReadCreditsWholeIntervalsUpToTheCap) {
    struct Case {
        const char* name;
        int amount;
        int64_t ago;
        int read;         // what the read returns
        int64_t clockAgo; // where the clock stands afterwards, seconds before now
    };
    // Energy: cap 30, +1 every 300 s.
    const Case cases[] = {
        {"three intervals, the rest carries over", 25, 1000, 28, 100},
        {"to the cap, the clock restarts", 29, 1000, 30, 0},
        {"at the cap", 30, 1000, 30, 0},
        {"above the cap is kept", 35, 1000, 35, 0},
        {"less than an interval", 25, 299, 25, 299},
        {"a clock in the future", 25, -500, 25, -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.amount, c.ago);
        // The read must come before the clock and event checks, because it performs the refill.
        // With 25 and 1000 s, 1000 / 300 gives 3 whole intervals, so 28 is returned and the clock
        // moves 900 s forward, leaving 100 s.
        EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), c.read);
        EXPECT_EQ(energyClock(), now() - c.clockAgo);
        std::vector<Change> want;
        // An unchanged amount must announce nothing, even where the clock restarts, as at 30 and
        // 35.
        if (c.read != c.amount)
            want.push_back({ITEM_ID::ENERGY, c.read - c.amount, ITEM_CHANGE_REASON::AUTO_INCREASE});
        EXPECT_EQ(changes, want);
    }
}

TEST_F(AutoRefill, TheCapFollowsMaxCheckItemIdWhenNoMaximumIsSet) {
    energyRow().maxAmount = 0;
    energyRow().maxCheckItemId = ITEM_ID::UNLOCK;
    bag().setItem(ITEM_ID::UNLOCK, 27);
    EXPECT_EQ(refill().getMaxCount(ITEM_ID::ENERGY), 27);
    // 30000 s hold 100 intervals, so 20 would become 120; the 27 units of the other item cut it
    // off.
    prepare(20, 300 * 100);
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), 27);
    energyRow().maxCheckItemId.clear();
    EXPECT_EQ(refill().getMaxCount(ITEM_ID::ENERGY), INT_MAX);
    EXPECT_EQ(refill().getMaxCount(ITEM_ID::COIN), INT_MAX);
}

TEST_F(AutoRefill, AnIntervalOfZeroOrLessNeverRefills) {
    for (int delta : {0, -5}) {
        SCOPED_TRACE(delta);
        energyRow().increaseDelta = delta;
        // At the usual 300 s this age would fill energy to its cap, so an amount still at 10 shows
        // that no interval was counted.
        prepare(10, 100000);
        const int64_t clock = energyClock();
        EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), 10);
        EXPECT_EQ(energyClock(), clock);
        EXPECT_TRUE(changes.empty());
    }
}

TEST_F(AutoRefill, AClockAMillionDaysOldFillsToTheCap) {
    prepare(3, 1'000'000 * kDay);
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), 30);
    EXPECT_EQ(energyClock(), now());

    // Without a cap the target stops at the 32-bit maximum, with a warning; so does a large bonus.
    energyRow().maxAmount = 0;
    // The elapsed 86,400,000,000 s are 288,000,000 intervals; at 1000 each the gain passes INT_MAX
    // (2,147,483,647) even without the bonus.
    energyRow().increaseCount = 1000;
    refill().m_data.get(ITEM_ID::ENERGY)->added = INT_MAX;
    prepare(3, 1'000'000 * kDay);
    log.clear();
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), INT_MAX);
    EXPECT_GE(log.count(plat::LogLevel::Warn), 1u);
    EXPECT_EQ(changes,
              (std::vector<Change>{{ITEM_ID::ENERGY, INT_MAX - 3, ITEM_CHANGE_REASON::AUTO_INCREASE}}));
}

TEST_F(AutoRefill, ACoinReadTouchesNoClockAndSavesNothing) {
    const std::string clocks = FileRecord::getData(mAutoIncreaseItem::SAVE_KEY).value_or("");
    const std::string age = FileRecord::getData(FileRecord::RECORD_AGE_KEY).value_or("");
    advanceClock(3600);
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::COIN), 200);
    EXPECT_FALSE(refill().m_data.contains(ITEM_ID::COIN));
    refill().refresh(ITEM_ID::COIN);
    // getData gives an optional, so an absent key would fail here instead of matching the empty
    // fallback taken above.
    EXPECT_EQ(FileRecord::getData(mAutoIncreaseItem::SAVE_KEY), clocks);
    EXPECT_EQ(FileRecord::getData(FileRecord::RECORD_AGE_KEY), age);
    EXPECT_EQ(refill().getNextTime(ITEM_ID::COIN), 0);
    EXPECT_EQ(refill().getIncreaseDelta(ITEM_ID::COIN), 0);
    EXPECT_EQ(refill().getIncreaseDelta(ITEM_ID::ENERGY), 300);
    EXPECT_EQ(refill().getNextTime(ITEM_ID::ENERGY), energyClock() + 300);
    EXPECT_TRUE(changes.empty());
}

TEST_F(AutoRefill, AListenerReadingTheItemDuringTheGrantSeesItOnce) {
    int inside = -1;
    // setItem in prepare fires this listener too, so the value left in `inside` is from the last
    // announcement, the refill's.
    KVEventDispatcher::RegisterCommonEvent(
        BASE_MSG::ITEM_CHANGE, [&](const std::any&) { inside = bag().getItemAmount(ITEM_ID::ENERGY); });
    prepare(10, 600);
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), 12);
    // 600 s give two intervals, 10 + 2 = 12. Seeing 12 inside the announcement means the amount is
    // stored before listeners run, and the single change means the nested read granted nothing
    // more.
    EXPECT_EQ(inside, 12);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_FALSE(mAutoIncreaseItem::lock_tag);
    // A direct call computes once too.
    prepare(10, 600);
    EXPECT_EQ(refill().refreshItemTime(ITEM_ID::ENERGY, now() - 600), now());
    // getItemAmount would refill by itself, so the result of the direct call is taken from the
    // bag's map.
    EXPECT_EQ(bag().getAllItemInBag().get(ITEM_ID::ENERGY)->amount, 12);
}

TEST_F(AutoRefill, TheTopUpComesOnlyAtADatesFirstLaunch) {
    bag().setItem(ITEM_ID::ENERGY, 4);
    // Later the same day: the time refill only (one interval in 5 minutes).
    relaunch(300);
    listen();
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), 5);
    bag().setItem(ITEM_ID::ENERGY, 4);
    clearStatistics();

    // The next morning, before anything reads it, energy is at its cap, announced with reason 5.
    std::vector<Change> atStart;
    // The listener goes on between the relaunch and the first step, since the top-up is announced
    // during that step.
    relaunch(kDay, 0);
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::ITEM_CHANGE, [&](const std::any& a) {
        const auto* e = std::any_cast<ItemChangeEvent*>(a);
        atStart.push_back({e->itemId, e->changeCount, e->reason});
    });
    step();
    // From 4 to the cap of 30 is 26, in a single change, although the elapsed day would also have
    // earned a time refill.
    EXPECT_EQ(atStart, (std::vector<Change>{{ITEM_ID::ENERGY, 26, ITEM_CHANGE_REASON::AUTO_INCREASE}}));
    EXPECT_EQ(bag().getAllItemInBag().get(ITEM_ID::ENERGY)->amount, 30);
    EXPECT_EQ(FileRecord::getData(mAutoIncreaseItem::TIME_KEY), std::to_string(now()));
    EXPECT_EQ(statistics(), (std::vector<Strings>{{"coinChange", "3", "1", "26", "5", "0"}}));

    // A second launch that day leaves a spent amount alone.
    bag().setItem(ITEM_ID::ENERGY, 4);
    // 60 s are less than an interval, so a gain here could only come from a second top-up.
    relaunch(60);
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), 4);
}

TEST_F(AutoRefill, UnreadableClocksStartFromTheDefaultsWithoutALog) {
    struct Case {
        const char* name;
        const char* clocks;
        const char* dayTime;
    };
    const Case cases[] = {
        {"not JSON", "{{", "x"},
        {"not an object", "[]", ""},
        {"a clock not an object", R"({"3":7})", "1.5"},
        {"a time not an integer", R"({"3":{"time":"now","added":0}})", "12abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRecord::setData(mAutoIncreaseItem::SAVE_KEY, c.clocks);
        FileRecord::setData(mAutoIncreaseItem::TIME_KEY, c.dayTime);
        log.clear();
        // Moving the clock by a second tells a clock set at this launch from the one of the launch
        // before.
        relaunch(1);
        EXPECT_EQ(log.count(plat::LogLevel::Error), 0u);
        EXPECT_EQ(log.count(plat::LogLevel::Warn), 0u);
        EXPECT_EQ(refill().autoDayTime, now());
        ASSERT_TRUE(refill().m_data.contains(ITEM_ID::ENERGY));
        EXPECT_EQ(energyClock(), now());
        EXPECT_EQ(FileRecord::getData(mAutoIncreaseItem::SAVE_KEY),
                  "{\"3\":{\"time\":" + std::to_string(now()) + ",\"added\":0}}");
    }
}

TEST_F(ProgressionLaunch, ARelaunchReadsEveryKeyBack) {
    bag().setItem(ITEM_ID::COIN, 1234);
    bag().setItem("99", 2);
    bag().setItem(ITEM_ID::ENERGY, 12);
    refill().m_data.get(ITEM_ID::ENERGY)->added = 2;
    energyClock() = now() - 10;
    // `added` and the clock were changed in memory only; without this save the relaunch would read
    // the older values.
    refill().saveRecord();
    const auto bagBefore = bag().getAllItemInBag();
    const int64_t clockBefore = energyClock();
    const int64_t dayBefore = refill().autoDayTime;

    relaunch(60);
    EXPECT_EQ(mItem::encodeBag(bag().getAllItemInBag()), mItem::encodeBag(bagBefore));
    EXPECT_EQ(refill().m_data.get(ITEM_ID::ENERGY)->added, 2);
    EXPECT_EQ(energyClock(), clockBefore);
    EXPECT_EQ(refill().autoDayTime, dayBefore);
    // The saved texts in their fixed shapes.
    EXPECT_EQ(FileRecord::getData(mAutoIncreaseItem::SAVE_KEY),
              "{\"3\":{\"time\":" + std::to_string(clockBefore) + ",\"added\":2}}");
    EXPECT_EQ(FileRecord::getData(mAutoIncreaseItem::TIME_KEY), std::to_string(dayBefore));
    EXPECT_NE(FileRecord::getData(mItem::SAVE_KEY)->find("\"2\":{\"amount\":1234,\"bRepeated\":false}"),
              std::string::npos);
}

TEST_F(ProgressionLaunch, ADayLaterTheEnergyIsToppedUp) {
    bag().setItem(ITEM_ID::ENERGY, 2);
    relaunch(kDay);
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::ENERGY), 30);
    // The elapsed day alone, 288 intervals, would also fill energy, so the moved day time is what
    // shows that the date's first launch was noticed.
    EXPECT_EQ(refill().autoDayTime, now());
    EXPECT_EQ(energyClock(), now());
}

TEST_F(ProgressionLaunch, ACorruptedBagRestartsFromTheTableWithTheLog) {
    bag().setItem(ITEM_ID::COIN, 5000);
    FileRecord::setData(mItem::SAVE_KEY, "\x01garbage");
    const std::string clocks = FileRecord::getData(mAutoIncreaseItem::SAVE_KEY).value_or("");
    relaunch(10);
    EXPECT_TRUE(log.contains("mItem.loadRecord error:not a JSON text"));
    EXPECT_EQ(bag().getItemAmount(ITEM_ID::COIN), 200);
    EXPECT_EQ(FileRecord::getData(mAutoIncreaseItem::SAVE_KEY), clocks);
    ASSERT_TRUE(FileRecord::getData(mItem::SAVE_KEY));
    // rfind from position 0 can match at the start only, which makes this a prefix test: the bag
    // was written again, beginning with item 1.
    EXPECT_EQ(FileRecord::getData(mItem::SAVE_KEY)->rfind("{\"1\":{\"amount\":50,", 0), 0u);
}

} // namespace
