// Every shipped weapon and bullet row's view template exists, loads through the real loader on the
// battle world with all of its frames, and holds every child and sequence its kind binds.
#include "TemplateViewTest.h"
#include "battle/EntityBase.h"
#include "battle/SpriteSheetPlayer.h"
#include "core/ContentCheck.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/FileSys.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string table, id, prefab;
    int classId = 0;
};

// Lists the weapon rows first, then the bullet rows, each in file order because ordered_json keeps
// it. Both tables must exist, as cfg is const and its operator[] cannot add a missing key. A row
// without a classId is listed as class 0.
std::vector<Row> shippedRows() {
    const auto text =
        plat::FileSys::readAllText(std::filesystem::path(NW_ASSETS_DIR) / "Game/cfg/allCfgDb.json").value_or("");
    const auto cfg = nlohmann::ordered_json::parse(text);
    std::vector<Row> rows;
    for (const char* table : {"weapon_db", "bullet_db"})
        for (const auto& [id, r] : cfg[table].items())
            rows.push_back({table, id, r.value("prefab", std::string()), r.value("classId", 0)});
    return rows;
}

// Cuts off the length of "Assets/" without comparing the text, so the key must start with it:
// "Assets/Game/res/a.prefab" becomes "Game/res/a.prefab" below NW_ASSETS_DIR.
std::string fileOf(const std::string& key) {
    return (std::filesystem::path(NW_ASSETS_DIR) / key.substr(std::string("Assets/").size())).string();
}

using ShippedWeaponContent = nwtest::TemplateViewTest;

// Class 0 is within the validator's range but is not asked for here, so both loops start at 1.
TEST_F(ShippedWeaponContent, EveryKindCoversAShippedRow) {
    std::set<int> weapons, bullets;
    for (const Row& r : shippedRows())
        (r.table == "weapon_db" ? weapons : bullets).insert(r.classId);
    for (int c = 1; c <= 21; ++c)
        EXPECT_TRUE(weapons.count(c)) << "no shipped weapon of class " << c;
    for (int c = 1; c <= 20; ++c)
        EXPECT_TRUE(bullets.count(c)) << "no shipped bullet of class " << c;
}

TEST_F(ShippedWeaponContent, EveryTemplateHoldsWhatItsKindBinds) {
    for (const Row& r : shippedRows()) {
        SCOPED_TRACE(r.table + " " + r.id);
        // An ASSERT ends the whole test at the first bad row, while the EXPECT on the parts lets
        // the remaining rows be checked.
        ASSERT_FALSE(r.prefab.empty());
        const auto text = plat::FileSys::readAllText(fileOf(r.prefab));
        ASSERT_TRUE(text.has_value()) << r.prefab;
        const auto& parts = r.table == "weapon_db" ? weaponKindParts(r.classId) : bulletKindParts(r.classId);
        EXPECT_EQ(missingKindParts(*text, parts), std::vector<std::string>{});
    }
}

TEST_F(ShippedWeaponContent, EveryTemplateLoadsWithItsChildrenAndFrames) {
    bw().camera();
    for (const Row& r : shippedRows()) {
        SCOPED_TRACE(r.table + " " + r.id);
        nwtest::TemplateView v;
        v.key = r.prefab;
        v.init();
        // Loading finishes during later steps, so the view is fetched only once bLoaded is set.
        ASSERT_TRUE(bw().stepUntil([&] { return v.bLoaded; }));
        plat::SceneObject* view = v.view();
        ASSERT_NE(view, nullptr);
        const auto& parts = r.table == "weapon_db" ? weaponKindParts(r.classId) : bulletKindParts(r.classId);
        // A part without a child name has nothing to find here. Others may be given as a path such
        // as "item/shadow" or as a bare name at any depth, hence the two searches.
        for (const KindPart& p : parts)
            if (!p.child.empty())
                EXPECT_TRUE(view->findPath(p.child) || view->findDescendant(p.child)) << p.child;
        // The sequence each shown player starts with binds all of its frames.
        for (SpriteSheetPlayer* player : view->getComponentsInChildren<SpriteSheetPlayer>(false))
            for (const auto& anim : player->anims) {
                // Only the current sequence is waited for; the frames of the others are not
                // checked.
                if (anim.name != player->currentAnimName) continue;
                ASSERT_TRUE(bw().stepUntil([&] { return anim.framesBound; })) << anim.name;
                for (const plat::SpritePtr& s : anim.sprites)
                    EXPECT_NE(s, nullptr) << anim.name;
            }
        v.dispose();
    }
    // Checked once after the loop, so a complaint from any row fails the test.
    EXPECT_EQ(complaints(), "");
}

} // namespace
