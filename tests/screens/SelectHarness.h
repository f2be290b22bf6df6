// The level screen and the hero choice on the battle fixture: the HUD harness's engine, director
// and widget classes, the suite's own maps and heroes (ids 8000 and up), the advert points the
// tests switch on, and helpers that open a screen and read its cards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../ui/HudHarness.h"
#include "app/StartupPlan.h"
#include "core/db.h"
#include "platform/data/Json.h"
#include "screens/Panel_guanqia.h"
#include "screens/Panel_juesexuanze.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/CustomMapItem.h"
#include "ui/CustomRoleItem.h"
#include "ui/PanelLoading.h"

namespace selecttest {

// The suite's maps: five normal maps in this order, and one more that a test hides.
inline const std::vector<std::string> kNormalMaps = {"8000", "8001", "8002", "8003", "8004"};
inline constexpr const char* kHiddenMap = "8006";
inline constexpr const char* kLockedMap = "8001";   // its quests: "8000" then "8001"
inline constexpr const char* kClosedSuper = "8002"; // super mode waits for quest "8002"
inline constexpr const char* kPricedHero = "8002";  // 50 coins
inline constexpr const char* kTrialHero = "8003";   // advert trial, else 40 coins
inline constexpr const char* kBarredHero = "8004";  // plays map "8000" only

class SelectTest : public hudtest::HudTest {
  protected:
    void SetUp() override {
        hudtest::HudTest::SetUp();
        if (HasFatalFailure()) return;
        // The role manager: owned heroes and locked maps, read at its first frame.
        for (const StartupEntry& e : StartupPlan::managers())
            if (e.name == "mgrRole" && e.built()) e.create(*bf().root);
        bf().frames(1);
        mgrAdv::reset();
        savedAdv = db::get_adv_db_map();
        savedHide = db::tessel_db::hide_map;
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::UI_SHOW_TIP, [this](const std::any& d) {
            if (const auto* s = std::any_cast<std::string>(&d)) tips.push_back(*s);
        });
        KVEventDispatcher::RegisterCommonEvent(MSG::GAME_START, [this](const std::any&) { ++gameStarts; });
    }
    void TearDown() override {
        hudtest::HudTest::TearDown();
        mgrAdv::reset();
        db::get_adv_db_map() = savedAdv;
        db::tessel_db::hide_map = savedHide;
    }

    // Every map is hidden but the suite's and those named.
    void listOnly(std::initializer_list<const char*> keep = {}) {
        std::vector<std::string> hide;
        for (const auto& e : db::get_map_db_map()) {
            const bool mine = e.key.size() == 4 && e.key.rfind("80", 0) == 0;
            const bool kept = std::any_of(keep.begin(), keep.end(), [&](const char* k) { return e.key == k; });
            if (!mine && !kept) hide.push_back(e.key);
        }
        hide.push_back(kHiddenMap);
        db::tessel_db::hide_map = hide;
    }
    // Advert rows that are always available.
    void offer(const char* point, const char* type) {
        db_d::adv_db row;
        row.advName = point;
        row.advId = std::string("nw_") + type + "_" + point;
        row.advType = type;
        row.defaultRate = 100;
        row.tag = "1";
        db::get_adv_db_map().set(point, row);
        mgrAdv::advCnf[type] = mgrAdv::ADV_INFO{};
    }
    // The SDK's answer to a request of the point (code 1 success, 0 failure).
    static void answer(const std::string& point, const std::string& param, int code) {
        AdvUserData u;
        u.advName = point;
        if (!param.empty()) u.param = param;
        mgrAdv::onAdvShowResult_V6(
            SdkStruct::R_openAdvResult{code, plat::dumpJson(plat::toJson(u)), std::string("answer")});
    }

    template <class P> std::shared_ptr<P> open(std::any context = {}) {
        auto p = Director::openPanel<P>(std::move(context));
        const bool done = bf().framesUntil([&] { return p->isLoaded() || p->isDisposed(); }, 600);
        EXPECT_TRUE(done) << "the screen neither opened nor closed";
        bf().frames(2);
        return p;
    }
    std::shared_ptr<Panel_guanqia> openLevels(int mode) { return open<Panel_guanqia>(std::any(mode)); }
    std::shared_ptr<Panel_juesexuanze> openHeroes(const std::string& mapId) {
        GameManager::setMapId(mapId);
        return open<Panel_juesexuanze>();
    }

    template <class Card> static std::vector<std::shared_ptr<Card>> cards(plat::ui::List* list) {
        std::vector<std::shared_ptr<Card>> out;
        if (!list) return out;
        for (const auto& c : list->children())
            if (auto card = std::dynamic_pointer_cast<Card>(c)) out.push_back(card);
        return out;
    }
    static std::vector<std::string> mapIds(plat::ui::List* list) {
        std::vector<std::string> ids;
        for (const auto& c : cards<CustomMapItem>(list))
            ids.push_back(c->mapDb ? c->mapId : std::string("<ad>"));
        return ids;
    }
    static std::vector<std::string> roleIds(plat::ui::List* list) {
        std::vector<std::string> ids;
        for (const auto& c : cards<CustomRoleItem>(list))
            ids.push_back(c->roleDb ? c->roleDb->id : std::string("<ad>"));
        return ids;
    }
    static std::shared_ptr<CustomRoleItem> heroCard(plat::ui::List* list, const std::string& id) {
        for (const auto& c : cards<CustomRoleItem>(list))
            if (c->roleDb && c->roleDb->id == id) return c;
        return nullptr;
    }
    static std::shared_ptr<CustomMapItem> mapCard(plat::ui::List* list, const std::string& id) {
        for (const auto& c : cards<CustomMapItem>(list))
            if (c->mapDb && c->mapId == id) return c;
        return nullptr;
    }
    // A real click on a button node (debounce, sound and handler as the binding made them).
    static void click(plat::ui::Node& n) { n.dispatch(plat::ui::EventType::Click); }
    // Frames until the HUD has announced the start `n` times (false when it did not).
    bool framesUntilStarted(int n = 1) {
        return bf().framesUntil([&] { return gameStarts >= n; }, 1200);
    }
    size_t infosWith(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : log.texts(plat::LogLevel::Info))
            if (t.find(text) != std::string::npos) ++n;
        return n;
    }

    std::vector<std::string> tips;
    int gameStarts = 0;
    db_d::adv_db_map savedAdv;
    std::vector<std::string> savedHide;
};

} // namespace selecttest
