// The real game in-process on the in-engine SDK runtime: start-up, channel information, purchases,
// gift codes, the remote configuration and the save record.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/sys/FileSys.h"
#include "progression/mItem.h"
#include "sdk/KVHttp.h"
#include "sdk/KVUserDevice.h"
#include "services/GameStatistics.h"
#include "services/mgrAdv.h"
#include "services/mgrSdk.h"
#include "support/RuntimeGameFixture.h"
#include "ui/Director.h"

using plat::Json;
using Mode = nwtest::SdkTestService::CdkMode;
using Answer = nwtest::SdkTestService::Answer;

namespace {

// Tests queue the service's answers before booting, since the first requests can go out during
// start-up. They call watch() only after channelInfo(), so seen starts with the messages of the
// step under test. Each entry in seen is the message name, a space and the payload.
class SdkRuntimeGame : public nwtest::RuntimeGameFixture {
  protected:
    // Polls the flag for up to 10 s; the tests assert the result, so a start without channel
    // information stops there instead of failing later on a purchase or a code.
    bool channelInfo() {
        return waitFor([] { return mgrSdk::isChnResult; }, 10.0);
    }
    std::size_t seenCount(const std::string& text) const {
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), text));
    }
};

TEST_F(SdkRuntimeGame, BootsToTheMainSceneWithTheDemoChannel) {
    ASSERT_TRUE(bootGame(demoConfig({{"s_sdk_game_language", "en"}})));
    ASSERT_TRUE(channelInfo());
    EXPECT_EQ(mgrLanguage::language, Language::English);
    EXPECT_EQ(mgrSdk::uuid, KVSDK::KVUserDevice::uuid());
    // Without this, two empty ids would pass the comparison above.
    EXPECT_FALSE(mgrSdk::uuid.empty());
    EXPECT_EQ(mgrSdk::h5_channel, "demo");
    EXPECT_TRUE(db::tessel_db::isShareEnabled);
    EXPECT_TRUE(db::tessel_db::isSupportRecordShare);
    EXPECT_TRUE(db::tessel_db::isSupportInstallShortcut);
    EXPECT_TRUE(log.contains("KVSDK/Base/KVSdkManager: KVSDK 初始化成功"));
    // A first start on the runtime makes a fresh record without calling it damaged.
    FileRecord::flushIfDirty();
    EXPECT_TRUE(plat::FileSys::fileExists(dataDir.path() / "game" / "record_game583"));
    EXPECT_FALSE(plat::FileSys::exists(dataDir.path() / "game" / "record_game583.bad"));
    // The searched word means "damaged": a warning containing it fails the test, whatever the rest
    // of its text.
    for (const std::string& t : log.texts(plat::LogLevel::Warn))
        EXPECT_EQ(t.find("损坏"), std::string::npos) << t;
}

TEST_F(SdkRuntimeGame, APurchaseOnTheDemoChannelSucceedsOnce) {
    ASSERT_TRUE(bootGame(demoConfig()));
    ASSERT_TRUE(channelInfo());
    watch({BASE_MSG::SDK_PAY_GOODS_SUC});
    mgrSdk::openPay("goods_7", "goods_7");
    EXPECT_TRUE(waitFor([this] { return !seen.empty(); }, 5.0));
    // The wait ends at the first message. These extra frames give a second success time to arrive,
    // which the whole-list comparison below would catch.
    step(30);
    EXPECT_EQ(seen, std::vector<std::string>{std::string(BASE_MSG::SDK_PAY_GOODS_SUC) + " goods_7"});
    EXPECT_EQ(Director::waitRouters.count("WAIT_PAY_GOODS_RESULT"), 0u);
}

TEST_F(SdkRuntimeGame, ARewardedVideoOnTheDemoChannelSucceeds) {
    ASSERT_TRUE(bootGame(demoConfig()));
    ASSERT_TRUE(channelInfo());
    // No free allowance left: the point has to go through the channel's video.
    mgrAdv::setFreeAdvCount(0);
    // Watching the failure too ends the wait at once on a refused video and puts its message in
    // the output, instead of a bare timeout.
    watch({BASE_MSG::ADV_SHOW_SUC, BASE_MSG::ADV_SHOW_FAIL});
    ASSERT_TRUE(mgrAdv::dispatchAdv("revieve", "p1", true));
    ASSERT_TRUE(waitFor([this] { return !seen.empty(); }, 5.0));
    step(30);
    ASSERT_EQ(seen.size(), 1u);
    // rfind with position 0 is a starts-with test, so the payload after the name is left open.
    EXPECT_EQ(seen[0].rfind(BASE_MSG::ADV_SHOW_SUC, 0), 0u) << seen[0];
}

TEST_F(SdkRuntimeGame, GiftCodesGrantOrAreRefused) {
    // The answers are used in order: the first code gets ten of item 1, the second is refused.
    service.answerCdk({nwtest::SdkTestService::cdkAnswer(Mode::Success, R"([{"goodsid":"1","count":10}])"),
                       nwtest::SdkTestService::cdkAnswer(Mode::Refusal)});
    ASSERT_TRUE(bootGame(serviceConfig()));
    ASSERT_TRUE(channelInfo());
    watch({BASE_MSG::SDK_USE_CDK_SUC, BASE_MSG::UI_SHOW_TIP});
    const int before = mItem::Inst->getItemAmount("1");
    std::vector<int> reasons;
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::ITEM_CHANGE, [&](const std::any& d) {
        // The pointer form of any_cast gives null for another payload type, so such events are
        // passed over rather than throwing.
        if (auto* ev = std::any_cast<ItemChangeEvent*>(&d); ev && (*ev)->itemId == "1") reasons.push_back((*ev)->reason);
    });
    mgrSdk::sendCDK("GIFT-0001");
    ASSERT_TRUE(waitFor([this] { return !seen.empty(); }, 10.0));
    step(10);
    EXPECT_EQ(mItem::Inst->getItemAmount("1"), before + 10);
    // One entry means the ten items came in a single change; two grants of five would reach the
    // same amount but fail here.
    EXPECT_EQ(reasons, std::vector<int>{ITEM_CHANGE_REASON::CDKEY});
    std::string all;
    for (const std::string& s : seen)
        all += s + "\n";
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& s) { return s.rfind(BASE_MSG::SDK_USE_CDK_SUC, 0) == 0; }),
              1) << all;
    // Otherwise the wait for the second code would return immediately on the first code's
    // messages.
    seen.clear();
    mgrSdk::sendCDK("GIFT-0002");
    ASSERT_TRUE(waitFor([this] { return !seen.empty(); }, 10.0));
    // Still only the first grant: a refusal must leave the amount alone.
    EXPECT_EQ(mItem::Inst->getItemAmount("1"), before + 10);
    EXPECT_EQ(seen.back(), std::string(BASE_MSG::UI_SHOW_TIP) + " 兑换码兑换失败");
    ASSERT_EQ(service.cdkRequests().size(), 2u);
    EXPECT_EQ(service.cdkRequests()[0].query[1], (std::pair<std::string, std::string>{"cdkStr", "GIFT-0001"}));
}

TEST_F(SdkRuntimeGame, ARemoteChangeAfterAFailedFirstRequestReachesTheGame) {
    service.answerTessel({Answer::status(500), Answer::ok(R"({"code":1,"free_adv_count":"9"})", "application/json")});
    ASSERT_TRUE(bootGame(serviceConfig()));
    ASSERT_TRUE(channelInfo());
    watch({BASE_MSG::SDK_TESSEL_CHANGED});
    // The client asks again 30 s after the failure.
    step(60 * 31);
    // The 1860 frames above cover 31 s at 60 a second, just past the retry delay; this wait leaves
    // time for the reply itself.
    ASSERT_TRUE(waitFor([this] { return !seen.empty(); }, 10.0));
    EXPECT_GE(service.tesselRequests().size(), 2u);
}

TEST_F(SdkRuntimeGame, AStallingRemoteConfigurationDoesNotHoldTheStart) {
    KVSDK::KVHttp::setTimeout(1.0);
    // The 20 s stall outlasts the 10 s that channelInfo() allows, so a start that sat out the
    // whole reply would fail.
    service.answerTessel({Answer::stall(20.0)});
    ASSERT_TRUE(bootGame(serviceConfig()));
    ASSERT_TRUE(channelInfo());
    EXPECT_EQ(mgrSdk::h5_channel, "demo");
}

TEST_F(SdkRuntimeGame, AGameEventReachesAnUploadedBatch) {
    service.answerBatch({Answer::ok(R"({"code":1})", "application/json")});
    ASSERT_TRUE(bootGame(serviceConfig({{"i_sdk_quorvane_mode", 1}, {"s_sdk_quorvane_url", service.batchUrl()}})));
    ASSERT_TRUE(channelInfo());
    GameStatistics::statisCommonEvent("runtime_probe", "p1", "p2");
    // Looks for the event name inside any field of any uploaded item, skipping empty batches, so
    // the test doesn't depend on the field's position or layout.
    auto carried = [this] {
        for (const auto& batch : service.batches())
            if (batch)
                for (const auto& item : *batch)
                    for (const std::string& field : item.updata)
                        if (field.find("runtime_probe") != std::string::npos) return true;
        return false;
    };
    step(60 * 6);
    EXPECT_TRUE(waitFor(carried, 10.0));
}

TEST_F(SdkRuntimeGame, ASecondBootReadsTheFirstOnesRecord) {
    ASSERT_TRUE(bootGame(demoConfig()));
    ASSERT_TRUE(channelInfo());
    const int before = mItem::Inst->getItemAmount("1");
    mItem::Inst->addItem("1", 3, ITEM_CHANGE_REASON::CDKEY);
    // The test never flushes the record itself, so the three added items must be saved by the game
    // or the reboot to be found again.
    ASSERT_TRUE(rebootGame(demoConfig()));
    EXPECT_TRUE(log.contains("---> 读取存档！"));
    EXPECT_EQ(mItem::Inst->getItemAmount("1"), before + 3);
}

} // namespace
