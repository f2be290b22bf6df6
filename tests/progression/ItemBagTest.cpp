// The bag: start-up from the table, every change path with its event and save, statistics by
// reason, and the failure paths.
#include <gtest/gtest.h>

#include <any>
#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Pool.h"
#include "core/db.h"
#include "progression/mItem.h"
#include "support/progression/ProgressionFixture.h"

namespace {

// A copy of what a listener saw.
struct Seen {
    std::string uid, itemId;
    int count, lastCount, changeCount;
    const db_d::item_db* itemDb;
    int reason;
    // Tells whether two announcements used the same event object. It is only compared, because the
    // object may be reused once the listener has returned.
    const ItemChangeEvent* address;
    // Leaves out uid and address, which differ between runs of the same change. That lets seen()
    // build expected values without them; tests that care check the two fields separately.
    bool operator==(const Seen& o) const {
        return itemId == o.itemId && count == o.count && lastCount == o.lastCount &&
               changeCount == o.changeCount && itemDb == o.itemDb && reason == o.reason;
    }
};

// Lets a failed comparison print the values. The row can be null for an id outside the table, so
// it is tested before its id is read.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << s.itemId << " " << s.count << " " << s.lastCount << " " << s.changeCount << " "
              << (s.itemDb ? s.itemDb->id : "null") << " " << s.reason << "}";
}

// Derives the change from the two amounts, so seen("2", 170, 200, 10) expects -30, and takes the
// row from the table, where the event's pointer has to match it exactly.
Seen seen(const std::string& id, int count, int last, int reason) {
    return {"", id, count, last, count - last, db::get_item_db_map().get(id), reason, nullptr};
}

bool logged(const plat::LogCapture& log, plat::LogLevel level, const std::string& prefix) {
    for (const std::string& t : log.texts(level))
        if (t.rfind(prefix, 0) == 0) return true;
    return false;
}

// Runs against a real bag and keeps a copy of each item change announced after start-up. A test
// can set onChange to act from inside the listener, for instance to change the bag again or to
// read it at that moment.
class ItemBag : public nwtest::ProgressionFixture {
  protected:
    void SetUp() override {
        ProgressionFixture::SetUp();
        // Registered after the base SetUp, so changes made during the first start-up are not
        // recorded.
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::ITEM_CHANGE, [this](const std::any& a) {
            auto* e = std::any_cast<ItemChangeEvent*>(a);
            // The fields are copied here because the event object is pooled and may be refilled
            // later. The copy is stored before onChange runs, so an outer change comes before the
            // one nested in it.
            events.push_back(
                {e->uid, e->itemId, e->count, e->lastCount, e->changeCount, e->itemDb, e->reason, e});
            if (onChange) onChange(*e);
        });
    }
    // Reads the instance anew on each call, so a test that relaunches goes on with the current
    // bag.
    mItem& bag() { return *mItem::Inst; }
    // The marker text keeps a missing save from being mistaken for an empty one, and it can equal
    // no encoded bag.
    std::string saved() const { return FileRecord::getData(mItem::SAVE_KEY).value_or("<absent>"); }
    // The whole table at its initCount, as saved.
    static std::string initialBag() {
        // Built in table order and passed through the bag's own encoder, so it can be compared
        // with the save as text, order of entries included.
        mItem::Bag b;
        for (const auto& e : db::get_item_db_map())
            b.insert_or_assign(e.key, RecoreItemInfo{e.value.initCount, false});
        return mItem::encodeBag(b);
    }

    std::vector<Seen> events;
    std::function<void(ItemChangeEvent&)> onChange;
};

using ItemStatistics = ItemBag;

TEST_F(ItemBag, AFreshSaveHoldsEveryRowAtItsInitCount) {
    ASSERT_NE(mItem::Inst, nullptr);
    for (const auto& e : db::get_item_db_map())
        EXPECT_EQ(bag().getItemAmount(e.key), e.value.initCount) << e.key;
    EXPECT_EQ(saved(), initialBag());
    // The comparison above uses the same encoder on both sides and would not notice a changed
    // format. This literal start of the text pins the key names, their order and the first two
    // amounts.
    EXPECT_EQ(saved().rfind("{\"1\":{\"amount\":50,\"bRepeated\":false},\"2\":{\"amount\":200,", 0), 0u);
    EXPECT_TRUE(events.empty());
}

TEST_F(ItemBag, AnOlderSaveGainsTheNewRowsAndKeepsRemovedOnes) {
    // This save holds 99, which has no row, and 2 with an amount that differs from its initCount
    // of 200. Both must stay as saved, since only rows missing from the save are filled in from
    // the table.
    FileRecord::setData(mItem::SAVE_KEY,
                        R"({"99":{"amount":4,"bRepeated":true},"2":{"amount":7,"bRepeated":false}})");
    relaunch();
    EXPECT_EQ(bag().getItemAmount("2"), 7);
    EXPECT_EQ(bag().getItemAmount("99"), 4);
    EXPECT_TRUE(bag().isItemRepeated("99"));
    EXPECT_EQ(bag().getItemAmount("1"), 50);
    std::vector<std::string> order;
    for (const auto& [id, info] : bag().getAllItemInBag())
        order.push_back(id);
    ASSERT_GE(order.size(), 3u);
    // Saved entries keep their place and the added rows follow, so 1 comes third although it is
    // first in the table.
    EXPECT_EQ(order[0], "99");
    EXPECT_EQ(order[1], "2");
    EXPECT_EQ(order[2], "1");
    // The completed bag has also been written back, not just filled in memory.
    EXPECT_EQ(saved(), mItem::encodeBag(bag().getAllItemInBag()));
}

TEST_F(ItemBag, EveryChangePathGivesItsAmountEventAndSave) {
    struct Case {
        const char* name;
        std::function<bool(mItem&)> run; // the result, where the path has one
        bool result;
        int coins; // coins afterwards (200 before)
        std::vector<Seen> want;
    };
    // addItem gives false both when it adds 15 and when it refuses 0 or -5, so its result does not
    // tell success. subItem does report it: spending 0 succeeds without an event, while 201 out of
    // 200 fails. Paths without a result use a comma expression to give true.
    const std::vector<Case> cases = {
        {"add", [](mItem& b) { return b.addItem("2", 15, -1); }, false, 215, {seen("2", 215, 200, -1)}},
        {"add zero", [](mItem& b) { return b.addItem("2", 0, 0); }, false, 200, {}},
        {"add negative", [](mItem& b) { return b.addItem("2", -5, 0); }, false, 200, {}},
        {"sub", [](mItem& b) { return b.subItem("2", 30, 10); }, true, 170, {seen("2", 170, 200, 10)}},
        {"sub zero", [](mItem& b) { return b.subItem("2", 0, 10); }, true, 200, {}},
        {"sub too much", [](mItem& b) { return b.subItem("2", 201, 10); }, false, 200, {}},
        {"sub empty id", [](mItem& b) { return b.subItem("", 1, 10); }, false, 200, {}},
        {"set", [](mItem& b) { return b.setItem("2", 90), true; }, true, 90, {seen("2", 90, 200, 0)}},
        {"set same", [](mItem& b) { return b.setItem("2", 200), true; }, true, 200, {}},
        {"set negative", [](mItem& b) { return b.setItem("2", -1), true; }, true, 200, {}},
        {"use", [](mItem& b) { return b.useItem("2", 5), true; }, true, 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the coins back to 200 for each case. This can announce a change itself, so events
        // and statistics are cleared after it.
        bag().setItem("2", 200);
        events.clear();
        clearStatistics();
        EXPECT_EQ(c.run(bag()), c.result);
        EXPECT_EQ(bag().getItemAmount("2"), c.coins);
        EXPECT_EQ(events, c.want);
        // Holds for the refused changes as well: the save and the memory must agree after each
        // path.
        EXPECT_EQ(saved(), mItem::encodeBag(bag().getAllItemInBag()));
    }
    // Spending exactly what is held keeps the entry at 0.
    bag().setItem("13", 5);
    // 5 - 5 leaves an entry that exists but does not count as owned. Asking for 0 of it succeeds
    // and asking for 1 fails.
    EXPECT_TRUE(bag().subItem("13", 5, -1));
    EXPECT_TRUE(bag().getAllItemInBag().contains("13"));
    EXPECT_FALSE(bag().isOwned("13"));
    EXPECT_TRUE(bag().enoughItem("13", 0));
    EXPECT_FALSE(bag().enoughItem("13", 1));
    // Listing by type skips the entries at 0, although the bag still contains them.
    for (const std::string& id : bag().getItemByType(1))
        EXPECT_NE(id, "13");
}

TEST_F(ItemBag, ListenersSeeTheNewAmountAndTheSavedChange) {
    bag().uid = "player7";
    int inside = -1;
    std::string savedInside;
    std::string uidInside;
    onChange = [&](ItemChangeEvent& e) {
        // Both reads happen inside the listener, so they show the order of work: the amount is
        // already 50 + 5 = 55 and the save is already written when the change is announced.
        inside = bag().getItemAmount(e.itemId);
        savedInside = saved();
        uidInside = e.uid;
    };
    bag().addItem("1", 5, -1);
    EXPECT_EQ(inside, 55);
    EXPECT_EQ(uidInside, "player7");
    EXPECT_NE(savedInside.find("\"1\":{\"amount\":55,"), std::string::npos);
    ASSERT_EQ(events.size(), 1u);
    // Compares pointers: the event carries the table's own row and not a copy.
    EXPECT_EQ(events[0].itemDb, db::get_item_db("1"));
}

TEST_F(ItemBag, UnknownIdsOnEachPath) {
    // Clears earlier messages, as the next checks require that plain queries of an unknown id log
    // no error.
    log.clear();
    EXPECT_EQ(bag().getItemAmount("999"), 0);
    EXPECT_FALSE(bag().isOwned("999"));
    EXPECT_FALSE(bag().isItemRepeated("999"));
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u);

    // add: the lookup logs, the bag stays as it was, nothing is announced.
    const std::string before = saved();
    bag().addItem("999", 3, 0);
    EXPECT_TRUE(log.contains("can't find data in item_db by id [999]"));
    EXPECT_FALSE(bag().getAllItemInBag().contains("999"));
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(events.empty());

    // sub of nothing held fails; set and sub then go through with no row on the event.
    EXPECT_FALSE(bag().subItem("999", 1, 0));
    bag().setItem("999", 4);
    EXPECT_TRUE(bag().subItem("999", 3, 0));
    EXPECT_EQ(bag().getItemAmount("999"), 1);
    ASSERT_EQ(events.size(), 2u);
    // Written out by hand because the row on the event is null. The changes are 4 - 0 = 4 and then
    // 1 - 4 = -3.
    EXPECT_EQ(events[0], (Seen{"", "999", 4, 0, 4, nullptr, 0, nullptr}));
    EXPECT_EQ(events[1], (Seen{"", "999", 1, 4, -3, nullptr, 0, nullptr}));
    EXPECT_NE(saved().find("\"999\":{\"amount\":1,"), std::string::npos);
}

TEST_F(ItemBag, AChangeInsideAListenerTakesItsOwnEvent) {
    bag().addItem("2", 1, -1); // warms the pool
    events.clear();
    Seen outerAfter{};
    onChange = [&](ItemChangeEvent& e) {
        // The nested add announces a change of item 2, which comes through this hook too. Without
        // the check the hook would add again for that event and never end.
        if (e.itemId != "30") return;
        bag().addItem("2", 100, -1);
        // Reads the outer event after the nested change is over. Had both shared one object, these
        // fields would now describe item 2.
        outerAfter = {e.uid, e.itemId, e.count, e.lastCount, e.changeCount, e.itemDb, e.reason, &e};
    };
    bag().addItem("30", 1, 3);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], seen("30", 1, 0, 3));
    EXPECT_EQ(events[1], seen("2", 301, 201, -1));
    EXPECT_NE(events[0].address, events[1].address);
    EXPECT_EQ(outerAfter, events[0]);
    // Two events were in use at the same time and both were returned, so the pool holds two
    // afterwards.
    EXPECT_EQ(Pool::Inst().countByKey(ItemChangeEvent::POOL_KEY), 2);
}

// An exception from a listener must not leave addItem. The amounts become 200 + 1 + 10 = 211 and
// 50 + 5 = 55, both are saved, and the event goes back to the pool, so its count is the same as
// before.
TEST_F(ItemBag, AThrowingListenerLosesNoChangeAndLeaksNoEvent) {
    bag().addItem("2", 1, -1);
    const int pooled = Pool::Inst().countByKey(ItemChangeEvent::POOL_KEY);
    KVEventDispatcher::RegisterCommonEvent(
        BASE_MSG::ITEM_CHANGE, [](const std::any&) { throw std::runtime_error("listener broke"); });
    bag().addItem("2", 10, -1);
    bag().addItem("1", 5, -1);
    EXPECT_EQ(bag().getItemAmount("2"), 211);
    EXPECT_NE(saved().find("\"1\":{\"amount\":55,"), std::string::npos);
    EXPECT_NE(saved().find("\"2\":{\"amount\":211,"), std::string::npos);
    EXPECT_EQ(Pool::Inst().countByKey(ItemChangeEvent::POOL_KEY), pooled);
}

TEST_F(ItemBag, AmountsStopAtThe32BitMaximumWithAWarning) {
    bag().setItem("2", INT_MAX - 1);
    events.clear();
    log.clear();
    bag().addItem("2", 10, -1);
    EXPECT_EQ(bag().getItemAmount("2"), INT_MAX);
    // The event reports what was really added: from INT_MAX - 1 the change is 1 and not the 10
    // asked for.
    EXPECT_EQ(events, (std::vector<Seen>{seen("2", INT_MAX, INT_MAX - 1, -1)}));
    EXPECT_EQ(log.count(plat::LogLevel::Warn), 1u);

    // A sale worth more than the maximum pays up to it.
    db_d::item_db* gem = db::get_item_db_map().get("40");
    gem->sellItemId = "1";
    gem->sellPrice = INT_MAX;
    // Three pieces at INT_MAX each come to more than 32 bits can hold, so the price has to be
    // limited before it is paid out. The items are still sold, down to 0.
    bag().setItem("40", 3);
    bag().sellItem("40", 0);
    EXPECT_EQ(bag().getItemAmount("1"), INT_MAX);
    EXPECT_EQ(bag().getItemAmount("40"), 0);
}

TEST_F(ItemBag, SellingPaysTheRowsPriceInItsItem) {
    db_d::item_db* gem = db::get_item_db_map().get("40");
    gem->sellItemId = "2";
    gem->sellPrice = 5;
    bag().setItem("40", 3);
    events.clear();
    // An amount of 0 sells the whole stock: 3 pieces at 5 pay 15, taking the coins from 200 to
    // 215. The removal is announced before the payment, and both carry the reason -1.
    bag().sellItem("40", 0); // everything held
    EXPECT_EQ(bag().getItemAmount("40"), 0);
    EXPECT_EQ(bag().getItemAmount("2"), 215);
    EXPECT_EQ(events, (std::vector<Seen>{seen("40", 0, 3, -1), seen("2", 215, 200, -1)}));
    // Without a sale item only the sale happens; selling more than held does nothing.
    gem->sellItemId.clear();
    bag().setItem("40", 2);
    // Only 2 are held, so the sale of 5 is refused as a whole and does not sell the 2.
    bag().sellItem("40", 5);
    EXPECT_EQ(bag().getItemAmount("40"), 2);
    bag().sellItem("40", 1);
    EXPECT_EQ(bag().getItemAmount("40"), 1);
    EXPECT_EQ(bag().getItemAmount("2"), 215);
}

TEST_F(ItemBag, KindsListHeldIdsInBagOrderAndTableIdsInTableOrder) {
    bag().setItem("41", 1);
    // The bag lists just the held 41, while the table lists both rows of the type whether held or
    // not.
    EXPECT_EQ(bag().getItemByType(7), (std::vector<std::string>{"41"}));
    EXPECT_EQ(bag().getItemCountByType(7), 1);
    EXPECT_EQ(mItem::getAllItem(7), (std::vector<std::string>{"40", "41"}));
    EXPECT_EQ(bag().getItemByType(1), (std::vector<std::string>{"1", "2", "13"}));
    EXPECT_TRUE(mItem::getAllItem(99).empty());
}

TEST_F(ItemBag, AnUnreadableSaveIsLoggedAndRebuiltFromTheTable) {
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    // Each text breaks one rule and must give its own message, with the item id where an entry is
    // at fault. 4294967296 is 2^32: cut to 32 bits it would silently become 0, so the range has to
    // be checked before narrowing.
    const Case cases[] = {
        {"not JSON", "{\"1\":", "not a JSON text"},
        {"an array", "[1,2]", "expected an object of items"},
        {"entry not an object", R"({"1":5})", "item 1: expected an object"},
        {"amount a text", R"({"1":{"amount":"5","bRepeated":false}})", "item 1: amount is not an integer"},
        {"amount a fraction", R"({"1":{"amount":1.5,"bRepeated":false}})",
         "item 1: amount is not an integer"},
        {"amount too large", R"({"1":{"amount":4294967296,"bRepeated":false}})",
         "item 1: amount out of range"},
        {"flag a number", R"({"1":{"amount":5,"bRepeated":1}})", "item 1: bRepeated is not a boolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRecord::setData(mItem::SAVE_KEY, c.text);
        // A second key shows that rebuilding the bag replaces its own record and leaves the others
        // alone.
        FileRecord::setData("other_key", "kept");
        relaunch();
        EXPECT_TRUE(log.contains(std::string("mItem.loadRecord error:") + c.reason)) << c.reason;
        EXPECT_EQ(saved(), initialBag());
        EXPECT_EQ(FileRecord::getData("other_key"), "kept");
        // Two cases expect the same message, so an old line left in the log could let the later
        // one pass without logging anything.
        log.clear();
    }
}

TEST_F(ItemStatistics, EachReasonReportsItsGainsOrItsSpendsOnly) {
    // The shipped table: 0 to 6 report gains; 7 to 11 report spends; other reasons nothing.
    for (int reason = -1; reason <= 13; ++reason) {
        // Gain runs before spend for each reason, so item 1 goes from 50 to 57 and back, and the
        // spend always has enough to succeed.
        for (bool gain : {true, false}) {
            SCOPED_TRACE(std::to_string(reason) + (gain ? " gain" : " spend"));
            clearStatistics();
            if (gain)
                bag().addItem("1", 7, reason);
            else
                bag().subItem("1", 7, reason);
            const db_d::item_add_sub_statis_db* row = db::get_item_add_sub_statis_db_arr().get(reason);
            std::vector<Strings> want;
            // The row's flag decides which direction is reported. For reason 3, which is a gain,
            // adding gives coinChange, 1, 1, 7, 3, 0 and spending gives nothing. Codes without a
            // row, such as -1 or 12, report neither.
            if (row && row->bAddItem == gain)
                want.push_back({"coinChange", "1", gain ? "1" : "0", "7", std::to_string(reason), "0"});
            EXPECT_EQ(statistics(), want);
        }
    }
    // The table in question: one row per reason code.
    ASSERT_EQ(db::get_item_add_sub_statis_db_arr().count(), 12);
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(db::get_item_add_sub_statis_db_arr().get(r)->bAddItem, r <= 6) << r;
}

// Covers a set that raises the amount, one that lowers it, and a sale; none of them goes into the
// statistics.
TEST_F(ItemStatistics, SettingAndSellingReportNothing) {
    clearStatistics();
    bag().setItem("2", 999);
    bag().setItem("2", 3);
    bag().sellItem("2", 1);
    EXPECT_TRUE(statistics().empty());
}

} // namespace
