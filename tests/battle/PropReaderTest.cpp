// The hero stat texts and icons: names and descriptions from the language table, icons of the
// main package, and each stat's shown value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeroHarness.h"
#include "core/CfgLoader.h"
#include "core/Tools.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/data/Json.h"

using namespace nwtest;

namespace {

// The shipped language rows on top of the fixture's.
class PropReader : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string path = std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json";
        // The shipped configuration is parsed into a table set of its own and only its language
        // rows are copied over. The fixture's heroes and other rows stay as they are; a language
        // key present in both takes the shipped text.
        db::AllDbType shipped;
        db_d::CfgLoadCtx ctx;
        ctx.file = path;
        ASSERT_TRUE(CfgLoader::parse(Tools::ReadAllText(path), shipped, ctx));
        for (auto& e : shipped.language_db)
            db::allDbs().language_db.set(e.key, e.value);
    }
};

// The position is the stat index, so the order matters: index 3 is Wing. The 17 names cover 0 to
// 16; the stats 17 and 18 have no icon.
const std::vector<std::string> kIcons = {
    "HeartBlack", "HeartRuby", "ArmorIron", "Wing", "Leaf",    "Candelabra", "Gauntlet", "EmblemEye", "Ring",
    "Book2",      "Clover",    "Crown",     "Mask", "Vacuum1", "Tiramisu",   "Dice",     "Skip"};

TEST_F(PropReader, NamesAndDescriptionsComeFromTheLanguageRows) {
    for (int idx = 0; idx <= 18; ++idx) {
        SCOPED_TRACE(idx);
        // Names start at key 25 and descriptions at key 80, so stat 3 reads rows 28 and 83. The
        // leading :: is needed because the fixture has the same name as the class under test. The
        // check for an empty text rules out two missing rows comparing equal.
        EXPECT_EQ(::PropReader::toString(idx), mgrLanguage::get(std::to_string(25 + idx)));
        EXPECT_FALSE(::PropReader::toString(idx).empty());
        EXPECT_EQ(::PropReader::getDesc(idx), mgrLanguage::get(std::to_string(80 + idx)));
        EXPECT_FALSE(::PropReader::getDesc(idx).empty());
    }
    EXPECT_EQ(::PropReader::getDesc(19), "");
    EXPECT_TRUE(logged("新属性未定义:19"));
}

TEST_F(PropReader, IconsOfTheMainPackage) {
    for (int idx = 0; idx < static_cast<int>(kIcons.size()); ++idx)
        EXPECT_EQ(::PropReader::getIcon(idx), "ui://main/" + kIcons[static_cast<size_t>(idx)]) << idx;
    EXPECT_EQ(::PropReader::getIcon(17), "ui://main/");
    EXPECT_EQ(::PropReader::getIcon(18), "ui://main/");
    EXPECT_TRUE(logged("暂无icon"));
    // Index 19 gives the same bare prefix as 17 and 18 but without the log line, which shows only
    // if their lines are dropped first.
    log.clear();
    EXPECT_EQ(::PropReader::getIcon(19), "ui://main/");
    EXPECT_FALSE(logged("暂无icon"));
}

TEST_F(PropReader, EveryIconIsAnImageOfTheShippedMainPackage) {
    const std::string text =
        Tools::ReadAllText(std::string(NW_ASSETS_DIR) + "/Game/fgui/main/main_fui.bytes");
    const plat::Json pkg = plat::Json::parse(text, nullptr, false);
    // A text that does not give an object stops the test here, before the images are looked up.
    ASSERT_TRUE(pkg.is_object());
    const plat::Json& images = pkg["images"];
    for (const std::string& name : kIcons)
        EXPECT_TRUE(images.contains(name)) << name;
}

TEST_F(PropReader, EachStatShowsItsValue) {
    // The fixture hero: speed 2, pick range 1.2.
    HeroData h(kBattleHero);
    ASSERT_TRUE(h.roleData);
    // The values are picked to show rounding and sign. Plain numbers are rounded: 123.4 shows 123,
    // 1.24 shows 1.2. Factors show their distance from 1: 0.8 gives -20 %, 2 gives 100 %, 1 gives
    // 0 %. Speed and pick range are set against the hero's row: 2 * 1.25 / 2 gives 25 % and 1.8 /
    // 1.2 gives 50 %.
    DataRole& rd = *h.roleData;
    rd.maxHp = 123.4f;
    rd.perSecHealValue = 1.24f;
    rd.jianShangValue.add(2.6f);
    h.moveSpeed.mul(1.25f);
    h.powerValue.add(0.3f);
    h.rangeValue_ = 1.5f;
    h.bulletSpeedValue = 1.1f;
    h.timeValue = 0.8f;
    h.countValue = 3;
    h.cdValue = 0.75f;
    h.luckValue_ = 2;
    h.expValue.add(0.05f);
    h.coinValue = 1;
    rd.pickRange = 1.8f;
    h.reviveValue_ = 2;
    h.reselectValue = 1;
    h.jumpValue = 4;
    const std::vector<std::string> expected = {
        "123",   "1.2", "3",   "25 %", "30 %", "50 %", "10 %", "-20 %", "3",    "-25 %",
        "100 %", "5 %", "0 %", "50 %", "2",    "1",    "4",    "暂无",  "暂无",
    };
    for (int idx = 0; idx <= 18; ++idx)
        EXPECT_EQ(::PropReader::getFromHero(idx, h), expected[static_cast<size_t>(idx)]) << idx;
    EXPECT_TRUE(logged("暂无"));
    EXPECT_EQ(::PropReader::getFromHero(19, h), "");
    EXPECT_TRUE(logged("未知属性:19"));
}

// Here 2.5 is the chain's own base with no modifier on it. The percentage still comes out as 2.5 /
// 2 - 1 = 25 %, so it is measured against the hero's row and not against the chain's base, which
// would give 0 %.
TEST_F(PropReader, SpeedOfTwoAndAHalfOnARowOfTwoIsTwentyFivePercent) {
    HeroData h(kBattleHero);
    h.moveSpeed.clear();
    h.moveSpeed.setBaseValue(2.5f);
    EXPECT_EQ(::PropReader::getFromHero(3, h), "25 %");
}

} // namespace
