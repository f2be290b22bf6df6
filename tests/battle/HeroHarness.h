// Shared set-up of the hero tests: a catalogue of test skills, the fixture battle with its hero,
// the joystick, and helpers to read what the hero announced and asked for.
#pragma once

#include <any>
#include <deque>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/DataRole.h"
#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "ui/JoyStick.h"

namespace nwtest {

// Roles of the hero tests (tests/data/battle): a second hero with a row skill that raises power,
// and one with no hit points.
inline constexpr const char* kSwitchHero = "8501";
inline constexpr const char* kEmptyHero = "8502";

// Test skills: the fixture hero's row skill, a power skill, a coin skill that stays listed, a
// tower skill, a shield skill and two experience skills. Hero operations are target 1;
// roleProp 46 is power, 45 luck, 44 coins, 5/6/7 the shield.
inline constexpr const char* kHeroSkills = R"([
  {"id": "10001", "group": 1001},
  {"id": "h8501_row", "group": 8501, "operateList": [
    {"targetType": 1, "roleProp": 46, "param": {"type": 0, "paramFun": 0, "floatValue": 0.5}}]},
  {"id": "h_power", "group": 8510, "operateList": [
    {"targetType": 1, "roleProp": 46, "param": {"type": 0, "paramFun": 0, "floatValue": 0.25}}]},
  {"id": "h_coins", "group": 8511, "operateList": [
    {"targetType": 1, "roleProp": 44, "param": {"type": 0, "paramFun": 0, "floatValue": 10}},
    {"targetType": 1, "roleProp": 45, "param": {"type": 0, "paramFun": 0, "floatValue": 0.1}}]},
  {"id": "h_tower", "group": 8512, "includeTower": ["t1"]},
  {"id": "h_shield", "group": 8513, "operateList": [
    {"targetType": 1, "roleProp": 5, "param": {"type": 1, "boolValue": true}},
    {"targetType": 1, "roleProp": 6, "param": {"type": 0, "paramFun": 4, "floatValue": 10}},
    {"targetType": 1, "roleProp": 7, "param": {"type": 0, "paramFun": 4, "floatValue": 2}}]},
  {"id": "h_exp_a", "group": 8514},
  {"id": "h_exp_b", "group": 8515}
])";

class HeroTest : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        if (HasFatalFailure()) return;
        BattleFixture::useSkills(kHeroSkills);
        resetJoyStick();
    }
    void TearDown() override {
        resetJoyStick();
        BattleTest::TearDown();
    }
    static void resetJoyStick() {
        JoyStick::activeDir = false;
        JoyStick::worldDirection = {};
    }
    static void steer(plat::Vec2 dir) {
        JoyStick::activeDir = dir.x != 0 || dir.y != 0;
        JoyStick::worldDirection = dir;
    }

    // The battle on `mapId` with `heroId`; the hero it made.
    Hero* startWith(const std::string& heroId = kBattleHero, const std::string& mapId = kBattleMap) {
        if (!bf().startBattle(mapId, heroId)) {
            ADD_FAILURE() << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
            return nullptr;
        }
        Hero* h = bf().hero();
        EXPECT_NE(h, nullptr);
        return h;
    }

    // How often an event is announced from now on.
    int* countEvent(const char* eventId) {
        int* n = &counters.emplace_back(0);
        KVEventDispatcher::RegisterCommonEvent(eventId, [n](const std::any&) { ++*n; });
        return n;
    }
    bool logged(const std::string& part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    static std::vector<std::string> skillIds(const Hero& h) {
        std::vector<std::string> out;
        for (const auto& s : h.skillList)
            out.push_back(s->getId());
        return out;
    }

    std::deque<int> counters;
};

} // namespace nwtest
