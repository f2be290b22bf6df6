// The statistics reporter end to end: every event as the desktop stand-in receives it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/FileRecord.h"
#include "services/GameStatistics.h"
#include "services/SdkBridge.h"
#include "services/SdkStandin.h"
#include "support/EngineFixture.h"

using Strings = std::vector<std::string>;

namespace {

class GameStatisticsTest : public nwtest::EngineFixture {
  protected:
    // The work is in start() so that restart() can run the same steps. An ASSERT in there leaves
    // only start() itself.
    void SetUp() override { start(); }

    // The bridge over the default stand-in, the save record read, the reporter initialised.
    void start() {
        auto p = SdkStandin::loadProfile(engine(), "default");
        ASSERT_TRUE(p);
        // The pointer is set anew by every start(), so a test must not keep its own copy of it
        // across restart().
        standin = SdkStandin::install(engine(), std::move(*p));
        SdkBridge::init();
        bool read = false;
        FileRecord::init([&](bool ok) { read = ok; });
        // The callback has to have run inside FileRecord::init, because the result is checked
        // directly after the call.
        ASSERT_TRUE(read);
        // The reporter comes last because its init reads the saved ids from the record.
        ASSERT_TRUE(GameStatistics::init());
    }
    // A launch after this one, over the same data folder.
    void restart() {
        // These 182 frames let the pending write finish. If the engine were reset earlier, the
        // next launch could miss the ids just stored.
        step(60 * 3 + 2); // the record's flush
        ASSERT_FALSE(FileRecord::bNeedFlush);
        resetEngine();
        start();
    }
    std::vector<Strings> sent() const {
        std::vector<Strings> out;
        for (const auto& r : standin->received())
            if (r.cmd == GameStatistics::CMD) out.push_back(r.quorvane);
        return out;
    }

    SdkStandin* standin = nullptr;
};

TEST_F(GameStatisticsTest, EveryEventArrivesWithItsFieldsInOrderThenTheGuideFlagThenTheExtras) {
    struct Case {
        const char* name;
        std::function<void(const Strings&)> send;
        Strings fields; // without the guide flag
    };
    // The values show how arguments are turned into text. A passed stage is "1" and a lost one
    // "0", followed by the reason and five fixed "0" fields. Adding an item sends "1" and spending
    // sends "0", and the spent amount keeps its sign: -30 stays "-30". A purchase drops the sign,
    // so -5 becomes "5". A missing shop becomes an empty text, which keeps the later fields in
    // their places.
    const std::vector<Case> cases = {
        {"stage start",
         [](const Strings& x) { GameStatistics::statisOnStageStart("1001", "0", x); },
         {"levelStart", "1001", "0"}},
        {"stage end passed",
         [](const Strings& x) { GameStatistics::statisOnStageEnd("12", true, "0", x); },
         {"levelComplete", "12", "1", "0", "0", "0", "0", "0", "0"}},
        {"stage end lost",
         [](const Strings& x) { GameStatistics::statisOnStageEnd("5", false, "3", x); },
         {"levelComplete", "5", "0", "3", "0", "0", "0", "0", "0"}},
        {"item added",
         [](const Strings& x) { GameStatistics::statisOnAddItemAmount("2", 150, "7", x); },
         {"coinChange", "2", "1", "150", "7"}},
        {"item spent",
         [](const Strings& x) { GameStatistics::statisOnSubItemAmount("1", -30, "12", x); },
         {"coinChange", "1", "0", "-30", "12"}},
        {"item bought",
         [](const Strings& x) { GameStatistics::statisOnItemBought("shop7", -5, "2", x); },
         {"itemBuy", "shop7", "5", "2"}},
        {"item bought without shop",
         [](const Strings& x) { GameStatistics::statisOnItemBought(std::nullopt, 3, "2", x); },
         {"itemBuy", "", "3", "2"}},
        {"buy action",
         [](const Strings& x) {
             // The state is sent as its number, so SUCCESS arrives as "2".
             GameStatistics::statisOnBuyAction("301", "pay_6", STORE_STATISTICS_STATE::SUCCESS, x);
         },
         {"buyAction", "301", "pay_6", "2"}},
        {"common event",
         [](const Strings& x) { GameStatistics::statisCommonEvent("10071", "4", "0", x); },
         {"commonEvent", "10071", "4", "0"}},
        {"video point",
         [](const Strings& x) { GameStatistics::statisVideoPointEvent("v_revive", "2", x); },
         {"videoPointEvent", "v_revive", "2"}},
    };
    struct Mode {
        const char* name;
        bool guiding;
        Strings extras;
    };
    // The empty text among the extras must arrive too, since dropping it would shift "u3" forward.
    const Mode modes[] = {
        {"no guide", false, {}},
        {"guide running", true, {}},
        {"extras", false, {"u1", "", "u3"}},
        {"guide and extras", true, {"x"}},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        // The flag is copied into the probe, which stays installed after this pass and must not
        // refer to the loop variable.
        GameStatistics::setGuideProbe([g = m.guiding] { return g; });
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Cleared before each send, so the comparison below also proves that one call makes
            // one message.
            standin->clearLog();
            c.send(m.extras);
            Strings want = c.fields;
            // For the stage start with guide and extras this gives levelStart, 1001, 0, 1, x.
            want.push_back(m.guiding ? "1" : "0");
            want.insert(want.end(), m.extras.begin(), m.extras.end());
            EXPECT_EQ(sent(), std::vector<Strings>{want});
        }
    }

    // The message itself: the command and the list as a JSON array of strings.
    GameStatistics::setGuideProbe(nullptr);
    standin->clearLog();
    GameStatistics::statisCommonEvent("10001", "0", "0");
    ASSERT_EQ(standin->received().size(), 1u);
    // The last "0" is the guide flag, as no probe is installed now.
    EXPECT_EQ(standin->received()[0].text,
              "{\"cmd\":\"/c/postQuorvane\",\"data\":[\"commonEvent\",\"10001\",\"0\",\"0\",\"0\"]}");
}

TEST_F(GameStatisticsTest, WithoutAGuideManagerNoGuideRuns) {
    EXPECT_FALSE(GameStatistics::isGuiding());
    // The default is seen in the message too: its last field is "0".
    GameStatistics::statisOnStageStart("1", "0");
    EXPECT_EQ(sent(), (std::vector<Strings>{{"levelStart", "1", "0", "0"}}));
}

TEST_F(GameStatisticsTest, EachDistinctEventTextIsCountedAndListedInOrder) {
    GameStatistics::statisCommonEvent("10002", "0", "0");
    GameStatistics::statisCommonEvent("10001", "0", "0");
    GameStatistics::statisCommonEvent("10001", "0", "0");
    GameStatistics::statisOnAddItemAmount("2", 10, "1");
    // A direct post takes the list as it stands and adds no guide flag. The count's key is the
    // fields joined with "-", so this list and the next both become "a-b-c" and count as 2.
    GameStatistics::postQuorvane({"a-b", "c"});
    GameStatistics::postQuorvane({"a", "b-c"}); // the same text: one line
    EXPECT_EQ(GameStatistics::test_data.at("commonEvent-10001-0-0-0"), 2);
    // The lines are sorted by key and not by time: 10002 was sent first but is listed after 10001.
    EXPECT_EQ(GameStatistics::getStrInfo(), "[a-b-c] [2]\n"
                                            "[coinChange-2-1-10-1-0] [1]\n"
                                            "[commonEvent-10001-0-0-0] [2]\n"
                                            "[commonEvent-10002-0-0-0] [1]\n");
    log.clear();
    GameStatistics::logAllData();
    const auto lines = log.texts(plat::LogLevel::Info);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "--- statistics start ---");
    EXPECT_EQ(lines[lines.size() - 2], GameStatistics::getStrInfo());
    EXPECT_EQ(lines[lines.size() - 1], "--- statistics end ---");
    // Counting holds nothing back: six calls made six messages, the repeated texts included.
    EXPECT_EQ(sent().size(), 6u);

    // Switched off: nothing is sent or counted.
    GameStatistics::enable = false;
    GameStatistics::statisCommonEvent("10001", "0", "0");
    // The count stays at 2 and the message total at 6, so the switch stops both the counting and
    // the sending.
    EXPECT_EQ(GameStatistics::test_data.at("commonEvent-10001-0-0-0"), 2);
    EXPECT_EQ(sent().size(), 6u);

    // Counts belong to one launch.
    restart();
    // The switch is not saved; a new launch has it on again.
    EXPECT_TRUE(GameStatistics::enable);
    EXPECT_EQ(GameStatistics::getStrInfo(), "");
}

TEST_F(GameStatisticsTest, OnceOnlyEventsAreSentOnceAcrossLaunches) {
    GameStatistics::statisCommonEventOnce("10001");
    GameStatistics::statisCommonEventOnce("10001");
    GameStatistics::statisCommonEventOnce("20005");
    // The repeated 10001 is missing. The event id is followed by two default "0" fields and then
    // the guide flag.
    EXPECT_EQ(sent(), (std::vector<Strings>{{"commonEvent", "10001", "0", "0", "0"},
                                            {"commonEvent", "20005", "0", "0", "0"}}));
    // The ids are in the record as soon as the calls return, as a JSON object with 1 for each id.
    EXPECT_EQ(FileRecord::getData("key_statistics"), "{\"10001\":1,\"20005\":1}");

    restart();
    // Both ids were read back by init, and that is what holds back the two repeats below.
    EXPECT_EQ(GameStatistics::onceEventId.size(), 2u);
    GameStatistics::statisCommonEventOnce("10001");
    GameStatistics::statisCommonEventOnce("20005");
    EXPECT_TRUE(sent().empty());
    GameStatistics::statisCommonEventOnce("10003");
    EXPECT_EQ(sent(), (std::vector<Strings>{{"commonEvent", "10003", "0", "0", "0"}}));
    // The new id goes to the end, so the ids keep the order of their first sending and are not
    // sorted.
    EXPECT_EQ(FileRecord::getData("key_statistics"), "{\"10001\":1,\"20005\":1,\"10003\":1}");
    // A plain common event is not remembered.
    GameStatistics::statisCommonEvent("10004", "0", "0");
    EXPECT_EQ(GameStatistics::onceEventId.size(), 3u);
}

TEST_F(GameStatisticsTest, AnUnreadableSavedSetFailsInitAndStaysEmpty) {
    // Broken JSON, an array, an id whose value is text instead of a number, and a bare number.
    for (const char* text : {"not json", "[\"10001\"]", "{\"10001\":\"1\"}", "7"}) {
        SCOPED_TRACE(text);
        // The stale entry shows that init empties the set even when it then fails; without it, an
        // init that left the set alone would pass as well.
        GameStatistics::onceEventId.insert_or_assign("stale", 1);
        FileRecord::setData("key_statistics", text);
        log.clear();
        EXPECT_FALSE(GameStatistics::init());
        EXPECT_TRUE(GameStatistics::onceEventId.empty());
        EXPECT_EQ(log.count(plat::LogLevel::Error), 1u);
    }
    // An empty text is no saved set.
    FileRecord::setData("key_statistics", "");
    EXPECT_TRUE(GameStatistics::init());
    EXPECT_TRUE(GameStatistics::onceEventId.empty());
    GameStatistics::statisCommonEventOnce("10001");
    // With an empty set the id counts as new, so it is sent.
    EXPECT_EQ(sent().size(), 1u);
}

} // namespace
