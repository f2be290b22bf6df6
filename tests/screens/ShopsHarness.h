// The shop, bonus and reward screens over the battle fixture: a tower-defence battle with its shop
// building behind the HUD, advert rows the real advert manager answers, taps on bound nodes and
// the screens the director holds.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/time/Time.h"
#include "screens/Panel_guanxingdianji.h"
#include "services/SdkStandin.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"
#include "ui/HudHarness.h"

namespace shopstest {

// A tower-defence map of the fixture whose wall brings the shop building.
inline constexpr const char* kShopMap = "7100";

class ShopsTest : public hudtest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        if (HasFatalFailure()) return;
        mgrAdv::reset();
        savedRows = db::get_adv_db_map();
        Panel_guanxingdianji::resetClassState();
        savedRemote = SavedRemote{};
    }
    void TearDown() override {
        HudTest::TearDown();
        mgrAdv::reset();
        db::get_adv_db_map() = savedRows;
        savedRemote.restore();
        Panel_guanxingdianji::resetClassState();
    }

    // Advert rows for the points, each always available.
    void offerAdverts(std::initializer_list<const char*> points, const char* type = "video") {
        for (const char* p : points) {
            db_d::adv_db row;
            row.advName = p;
            row.advId = std::string("nw_") + type + "_" + p;
            row.advType = type;
            row.defaultRate = 100;
            row.tag = "1";
            db::get_adv_db_map().set(p, row);
        }
        mgrAdv::advCnf[type] = mgrAdv::ADV_INFO{};
        // No free allowance: every video waits for the answer the test gives.
        mgrAdv::setFreeAdvCount(0);
        // The stand-in stays silent: the test gives each answer.
        if (SdkStandin* sdk = SdkStandin::current()) sdk->silence("/c/openAdv");
    }
    // The SDK's answer to the point's request (code 1: the video was watched).
    static void answer(const std::string& point, int code = 1) {
        AdvUserData u;
        u.advName = point;
        mgrAdv::onAdvShowResult_V6(
            SdkStruct::R_openAdvResult{code, plat::dumpJson(plat::toJson(u)), std::string("answer")});
    }

    // A tap on a bound node, through its click handlers.
    static void click(plat::ui::Node* n) {
        ASSERT_NE(n, nullptr);
        n->dispatch(plat::ui::EventType::Click);
    }
    // Frames until the screen has loaded; false when it never does.
    template <class T> bool framesUntilLoaded(const std::shared_ptr<T>& p, int maxFrames = 300) {
        return p && bf().framesUntil([&] { return p->isLoaded() || p->isDisposed(); }, maxFrames) && p->isLoaded();
    }
    template <class T> std::shared_ptr<T> openLoaded(std::any ctx = {}) {
        auto p = Director::openPanel<T>(std::move(ctx));
        EXPECT_TRUE(framesUntilLoaded(p)) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        return p;
    }
    template <class T> std::shared_ptr<T> found() { return Director::findPanel<T>(); }
    template <class T> int openCount() {
        int n = 0;
        for (int l = 0; l < PANEL_LAYER::COUNT; ++l)
            for (auto& p : Director::stack(l))
                if (std::dynamic_pointer_cast<T>(p) && !p->isDisposed()) ++n;
        return n;
    }
    // Frames until no screen of T is open (its close animation done).
    template <class T> bool framesUntilClosed(int maxFrames = 120) {
        return bf().framesUntil([&] { return openCount<T>() == 0; }, maxFrames);
    }
    static float unscaledNow() { return plat::Engine::get().time().unscaledTime(); }

    // The remote settings of the tap challenge, kept and put back.
    struct SavedRemote {
        using T = db::tessel_db;
        int ratio = T::b_confuse_click_ratio, cd = T::b_confuse_click_cd, dur = T::b_confuse_continue_duration,
            count = T::b_confuse_continue_count, freeze = T::b_confuse_frezen_duration;
        std::vector<std::string> ids = T::b_confuse_itemIds;
        std::vector<int32_t> amounts = T::b_confuse_amounts;
        void restore() const {
            T::b_confuse_click_ratio = ratio;
            T::b_confuse_click_cd = cd;
            T::b_confuse_continue_duration = dur;
            T::b_confuse_continue_count = count;
            T::b_confuse_frezen_duration = freeze;
            T::b_confuse_itemIds = ids;
            T::b_confuse_amounts = amounts;
        }
    };
    SavedRemote savedRemote;
    db_d::adv_db_map savedRows;
};

} // namespace shopstest
