// The validator's interface rules: every "ui://" url of the configuration and the skill file is a
// shipped image, the language ids the program reads have both texts, and the counters a map shows
// name items. One planted fault each in a copy of the shipped content gives exactly its lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "ContentCopy.h"

namespace fs = std::filesystem;

namespace {

class ContentWidgetRules : public nwtest::ContentCopyTest {
  protected:
    ContentWidgetRules() : ContentCopyTest("nw_widget_rules_") {}
    void SetUp() override {
        ContentCopyTest::SetUp();
        fs::copy_file(shipped("Game/cfg/skill_data.json"), root / "Game/cfg/skill_data.json");
        fs::copy(shipped("Game/fgui"), root / "Game/fgui", fs::copy_options::recursive);
        fs::copy(shipped("Game/res/prefab"), root / "Game/res/prefab",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

TEST_F(ContentWidgetRules, EachFaultGivesExactlyItsLines) {
    const CfgFault faults[] = {
        {"shipped content", [](Json&) {}, {}},
        {"item icon of no image",
         [](Json& c) { c["item_db"]["2"]["icon"] = "ui://icon/no_such_icon"; },
         {{"allCfgDb.json", "", "", "\"ui://icon/no_such_icon\" is not a shipped image"}}},
        {"icon of an unknown package",
         [](Json& c) { c["item_db"]["3"]["icon"] = "ui://nopkg/coin"; },
         {{"allCfgDb.json", "", "", "\"ui://nopkg/coin\" is not a shipped image"}}},
        {"a component is no image",
         [](Json& c) { c["item_db"]["3"]["icon"] = "ui://main/CustomCounterBar"; },
         {{"allCfgDb.json", "", "", "\"ui://main/CustomCounterBar\" is not a shipped image"}}},
        {"used language id missing",
         [](Json& c) { c["language_db"].erase("989"); },
         {{"language_db", "989", "", "the program reads it"}}},
        {"used language id without English",
         [](Json& c) { c["language_db"]["8"]["english"] = ""; },
         {{"language_db", "8", "english", "empty text"}}},
        {"map shows an unknown item",
         [](Json& c) { c["map_db"]["1"]["showItems"] = Json::array({"2", "no_item"}); },
         {{"map_db", "1", "showItems", "\"no_item\" is not a row of item_db"}}},
    };
    expectCfgFaults({std::begin(faults), std::end(faults)});
}

TEST_F(ContentWidgetRules, AnImageWhoseAtlasFileIsMissingIsNotShipped) {
    fs::remove(root / "Game/fgui/icon/icon_icons10.png");
    const ContentReport r = check(cfg);
    EXPECT_TRUE(has(r, {"allCfgDb.json", "", "", "\"ui://icon/item_1\" is not a shipped image"})) << list(r);
}

} // namespace
