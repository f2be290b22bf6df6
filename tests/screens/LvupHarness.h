// The level-up and chest screens over the HUD's fixture battle: a skill catalogue of the tests'
// own, advert rows that make a point active (the advert manager is real; the SDK stand-in answers
// what reaches it), event counters and taps on the screens' nodes.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "../ui/ScreensTestUtil.h"
#include "RunendHarness.h"
#include "battle/EntitySkill.h"
#include "core/IEventListener.h"
#include "core/db.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"

namespace lvuptest {

// Ordinary skills s7800..s7805 (groups 7800..7805), item skills s7810..s7816 (one group each) and
// a repeatable item s7820.
constexpr const char* kSkills = R"([
  {"id": "s7800", "name": "n7800", "desc": "d7800", "group": 7800, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7801", "name": "n7801", "desc": "d7801", "group": 7801, "icon": "ui://icon/skill_prop_1"},
  {"id": "s7802", "name": "n7802", "desc": "d7802", "group": 7802, "icon": "ui://icon/skill_prop_2"},
  {"id": "s7803", "name": "n7803", "desc": "d7803", "group": 7803, "icon": "ui://icon/skill_prop_3"},
  {"id": "s7804", "name": "n7804", "desc": "d7804", "group": 7804, "icon": "ui://icon/skill_prop_4"},
  {"id": "s7805", "name": "n7805", "desc": "d7805", "group": 7805, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7810", "type": 1, "group": 7810, "icon": "ui://icon/skill_prop_1"},
  {"id": "s7811", "type": 1, "group": 7811, "icon": "ui://icon/skill_prop_2"},
  {"id": "s7812", "type": 1, "group": 7812, "icon": "ui://icon/skill_prop_3"},
  {"id": "s7813", "type": 1, "group": 7813, "icon": "ui://icon/skill_prop_4"},
  {"id": "s7814", "type": 1, "group": 7814, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7815", "type": 1, "group": 7815, "icon": "ui://icon/skill_prop_1"},
  {"id": "s7816", "type": 1, "group": 7816, "icon": "ui://icon/skill_prop_2"},
  {"id": "s7820", "type": 1, "group": 7820, "bRepeat": true, "icon": "ui://icon/skill_prop_3"}
])";

// Counts one event while alive.
struct EventCounter : IEventListener {
    explicit EventCounter(const char* eventId) {
        KVEventDispatcher::RegisterEvent(eventId, this, [this](const std::any&) { ++count; });
    }
    ~EventCounter() override { KVEventDispatcher::RemoveEvent(this); }
    bool isListenerValid() const override { return true; }
    int count = 0;
};

inline AdvUserData userData(const std::string& point) {
    AdvUserData u;
    u.advName = point;
    return u;
}

class LvupTest : public runendtest::RunendTest {
  protected:
    using RunendTest::click;
    // The map the HUD opens on, and whether SetUp opens it (set before SetUp).
    std::string mapId = nwtest::kBattleMap;
    bool openOnSetUp = true;

    void SetUp() override {
        RunendTest::SetUp();
        if (HasFatalFailure()) return;
        savedRows = db::get_adv_db_map();
        if (openOnSetUp) {
            ASSERT_TRUE(startLvup());
        }
    }
    void TearDown() override {
        RunendTest::TearDown();
        db::get_adv_db_map() = savedRows;
    }
    // The tests' skills, the icon package (as the game's start-up loads it) and the HUD's battle.
    bool startLvup() {
        nwtest::BattleFixture::useSkills(kSkills);
        if (!plat::ui::Package::getByName("icon") && !screentest::addPackage("icon")) return false;
        return openHud(mapId) != nullptr;
    }
    // An advert row that is always available for the point.
    void offer(const std::string& point, const std::string& type = "video") {
        db_d::adv_db row;
        row.advName = point;
        row.advId = "nw_" + type + "_" + point;
        row.advType = type;
        row.defaultRate = 100;
        row.tag = "1";
        db::get_adv_db_map().set(point, row);
        mgrAdv::advCnf[type] = mgrAdv::ADV_INFO{};
    }
    // Opens a screen and runs frames until it has loaded or closed.
    template <class T> std::shared_ptr<T> open(std::any context) {
        auto p = Director::openPanel<T>(std::move(context));
        bf().framesUntil([&] { return p->isLoaded() || p->isDisposed(); }, 120);
        return p;
    }
    // A tap as the binding sees it (click sound, debounce and handler).
    static void click(plat::ui::Node* n) {
        ASSERT_NE(n, nullptr);
        n->dispatch(plat::ui::EventType::Click);
    }
    static void advSuccess(const std::string& point) {
        KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_SUC, userData(point));
    }
    // The ids of the hero's skills in the order taken.
    std::vector<std::string> heroSkills() {
        std::vector<std::string> ids;
        if (Hero* h = bf().hero())
            for (const auto& s : h->skillList)
                if (s) ids.push_back(s->skillId);
        return ids;
    }
    db_d::adv_db_map savedRows;
};

} // namespace lvuptest
