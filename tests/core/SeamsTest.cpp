// The seam table's default bodies: one log line per class, the call kept, callbacks run at once.
#include "core/Seams.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

class SeamsTest : public nwtest::EngineFixture {
  protected:
    // The table is static and shared by all tests, so records left by an earlier test must go
    // first.
    SeamsTest() { Seams::reset(); }
};

TEST_F(SeamsTest, DefaultBodiesLogOnceKeepArgumentsAndCallBack) {
    int created = 0, finished = 0;
    // Starts as true, so the false checked below can only have come from the callback.
    bool result = true;
    Seams::Panel_gongxihuode(std::string("ctx"), [&](bool ok) {
        ++created;
        result = ok;
    });
    Seams::IconAnim.burstOutAndJumpTo(nullptr, 0.5f, {1, 2}, {3, 4}, 0.5f, [&] { ++finished; });
    Seams::IconAnim.bezierTo(nullptr, 0.5f, {}, {}, 0.5f, [&] { ++finished; });
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(Seams::IconAnim.create(), nullptr);
    EXPECT_EQ(Seams::CustomScoreBar.create(), nullptr);

    auto pop = Seams::callsOf("Panel_gongxihuode");
    ASSERT_EQ(pop.size(), 1u);
    // any_cast needs the exact stored type and throws std::bad_any_cast for any other.
    EXPECT_EQ(std::any_cast<std::string>(pop[0].args[0]), "ctx");
    auto burst = Seams::callsOf("IconAnim.burstOutAndJumpTo");
    ASSERT_EQ(burst.size(), 1u);
    // Argument 3 is the second point, {3, 4}, after the null, the 0.5 and {1, 2}.
    EXPECT_EQ(std::any_cast<plat::Vec2>(burst[0].args[3]).x, 3);
    const auto texts = log.texts();
    // Three IconAnim calls were made, two animations and a create, yet the class logs a single
    // line.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "IconAnim is not built yet"), 1);
    EXPECT_TRUE(log.contains("Panel_gongxihuode is not built yet"));
}

TEST_F(SeamsTest, DialogAnswersNothingAndResetForgets) {
    bool answered = false;
    // Unlike the other callbacks, neither dialog answer is run by default, since either one would
    // stand for a choice by the player.
    Seams::PanelDialog(DialogContext{"t", "d", [&] { answered = true; }, [&] { answered = true; }});
    EXPECT_FALSE(answered);
    ASSERT_EQ(Seams::callsOf("PanelDialog").size(), 1u);
    EXPECT_EQ(std::any_cast<DialogContext>(Seams::calls()[0].args[0]).desc, "d");

    int replaced = 0;
    // A body assigned directly, without fill(), lasts only until the next reset.
    Seams::GEffect = [&](const std::string&, plat::Vec3, int, float) { ++replaced; };
    Seams::GEffect("fx", {}, 3000, 1);
    EXPECT_EQ(replaced, 1);
    Seams::reset();
    log.clear();
    Seams::GEffect("fx", {}, 3000, 1);
    EXPECT_EQ(replaced, 1);
    // The reset also dropped the PanelDialog record, so the one call left is the GEffect just
    // made.
    EXPECT_EQ(Seams::calls().size(), 1u);
    EXPECT_TRUE(log.contains("GEffect is not built yet"));
}

// A built class fills its entry once; the fill outlives every later reset (a new engine).
TEST_F(SeamsTest, FilledBodiesStayThroughResets) {
    int shown = 0;
    Seams::fill(
        [&shown] { Seams::ViewTipIcon = [&shown](const std::string&, int, plat::Vec2) { ++shown; }; });
    Seams::ViewTipIcon("1", 2, {});
    // Leaves a record behind, so that its absence after resetEngine shows that the table really
    // was reset.
    Seams::PanelDialog({});
    resetEngine();
    EXPECT_TRUE(Seams::callsOf("PanelDialog").empty()) << "the new engine reset the table";
    Seams::ViewTipIcon("1", 3, {});
    EXPECT_EQ(shown, 2);
    // The filled body replaces the default one, and with it the recording and the log line.
    EXPECT_TRUE(Seams::callsOf("ViewTipIcon").empty());
    EXPECT_FALSE(log.contains("ViewTipIcon is not built yet"));
}
