// The end-of-run, pause and dialog screens over the battle fixture: the HUD harness plus taps on
// bound nodes, the pause mask and a few waits.
#pragma once

#include <string>

#include "ui/HudHarness.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "core/db.h"
#include "platform/data/Json.h"
#include "platform/ui/Event.h"
#include "progression/mItem.h"
#include "services/SdkStandin.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

namespace runendtest {

class RunendTest : public hudtest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        mgrAdv::reset();
        savedAdv = db::get_adv_db_map();
        savedItems = db::get_item_db_map();
        savedMaps = db::get_map_db_map();
        // The coin row the screens pay in.
        db_d::item_db coin;
        coin.id = "2";
        coin.name = "item_2_name";
        db::get_item_db_map().set("2", coin);
    }
    void TearDown() override {
        HudTest::TearDown();
        mgrAdv::reset();
        db::get_adv_db_map() = savedAdv;
        db::get_item_db_map() = savedItems;
        db::get_map_db_map() = savedMaps;
    }
    // Video rows for the points, each always available: a request is taken and waits for the
    // SDK's answer, which `answer` gives.
    void offerVideos(std::initializer_list<const char*> points) {
        for (const char* p : points) {
            db_d::adv_db row;
            row.advName = p;
            row.advId = std::string("nw_video_") + p;
            row.advType = "video";
            row.defaultRate = 100;
            row.tag = "1";
            db::get_adv_db_map().set(p, row);
        }
        mgrAdv::advCnf["video"] = mgrAdv::ADV_INFO{};
        // No free videos: every request waits for its answer.
        mgrAdv::setFreeAdvCount(0);
    }
    static void answer(const std::string& point, int code) {
        AdvUserData u;
        u.advName = point;
        mgrAdv::onAdvShowResult_V6(
            SdkStruct::R_openAdvResult{code, plat::dumpJson(plat::toJson(u)), std::string("answer")});
    }
    // The SDK stand-in answers the next video request with a failure (later ones succeed).
    void failNextVideo() {
        ASSERT_TRUE(bf().standin->addRules(
            R"([{"cmd": "/c/openAdv", "times": 1, "replies": [{"json": {"cmd": "/c/openAdvResult",
                 "data": {"code": 0, "userData": "$req.userData", "msg": "no fill"}}}]}])"));
    }
    static int coins() { return mItem::Inst ? mItem::Inst->getItemAmount("2") : -1; }
    Hero* hero() { return bf().hero(); }
    // The hero dies and the frames run until its death has been handled.
    void killHero() {
        ASSERT_NE(hero(), nullptr);
        hero()->dead();
        ASSERT_TRUE(bf().framesUntil([] { return paused(128); }, 120));
        settle();
    }

    db_d::adv_db_map savedAdv;
    db_d::item_db_map savedItems;
    db_d::map_db_map savedMaps;

    // A real click on a node (debounce, sound and handler as the binding made them).
    static void click(plat::ui::Node& n) { n.dispatch(plat::ui::EventType::Click); }
    // Frames past any debounce and close animation.
    void settle(int n = 40) { bf().frames(n); }
    static bool paused(int bit) { return (GameManager::pauseFlag & bit) != 0; }
    // Lines of any level that contain `text`.
    size_t linesWith(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) ++n;
        return n;
    }
};

} // namespace runendtest
