// Loading the configuration file: shapes, order, lookups and their logs, damaged files.
#include "CfgTestUtil.h"

#include "core/KVEventDispatcher.h"

#include <fstream>
#include <sstream>

namespace {

// One table for each shape: an object of rows, an object of row arrays and a plain array. The role
// keys stand as 9, 2, 5, neither rising nor falling, so a map that sorted them would be noticed.
const char* kSmall = R"({
  "role_db": {
    "9": {"id": "9", "name": "r9", "type": -1, "hp": 100, "speed": 2, "hpList": [1, 2], "atkList": [1, 2.5]},
    "2": {"id": "2", "name": "r2", "type": 0},
    "5": {"id": "5", "name": "r5", "type": 1, "unknownField": 3}
  },
  "up_db": {
    "1": [{"id": "1", "idx": 1, "value": 10, "price": 2}, {"id": "1", "idx": 2, "value": 10, "price": 8},
          {"id": "1", "idx": 3, "value": 12.5, "price": 18}]
  },
  "item_add_sub_statis_db": [{"index": 0, "desc": "a", "bAddItem": true}, {"index": 1, "desc": "b"}],
  "adv_db": {"revieve": {"advName": "revieve", "advType": "video", "defaultRate": 100}},
  "adv_banner_int_db": {
    "map_item": {"advName": "map_item", "rewardItemId": 2, "rewardAmount": 7, "advType": "embedded", "tesselIndex": 4,
                 "pauseSound": true, "tag": "t", "desc": "d"},
    "banner_a": {"advName": "banner_a", "advType": "banner"}
  },
  "guide_db": {"1": {"id": "1", "tipWidgetX": 0.25, "tipWidgetY": 1}}
})";

// An unreadable file gives an empty text, which the parse at the end would then refuse.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

class CfgLoaderTest : public CfgTest {};

TEST_F(CfgLoaderTest, KeyedGroupedAndListShapes) {
    std::string text = kSmall;
    ASSERT_TRUE(CfgLoader::initFromText(&text)) << allLines();
    const db_d::role_db* r = db::get_role_db("9");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->hp, 100);
    EXPECT_EQ(r->speed, 2.f);  // an int literal in a float field
    EXPECT_EQ(r->hpList, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(r->atkList, (std::vector<float>{1.f, 2.5f}));
    EXPECT_EQ(r->type, -1);

    // The second argument is the position in the group, counted from 0, and not the idx field:
    // position 0 holds the row whose idx is 1, and position 2 the one with value 12.5. Group "1"
    // has three rows, so 3 is the first position outside it. That gives null and an error, and a
    // negative position gives null as well.
    const db_d::up_db* u0 = db::get_up_db("1", 0);
    ASSERT_TRUE(u0);
    EXPECT_EQ(u0->idx, 1);
    EXPECT_EQ(db::get_up_db("1", 2)->value, 12.5f);
    EXPECT_EQ(db::get_up_db_map().get("1")->count(), 3);
    EXPECT_EQ(db::get_up_db("1", 3), nullptr);
    EXPECT_TRUE(logged(plat::LogLevel::Error, "can't find data in up_db by idx [3]"));
    EXPECT_EQ(db::get_up_db("1", -1), nullptr);

    EXPECT_TRUE(db::get_item_add_sub_statis_db(1));
    // The second row has no bAddItem, so the field keeps its default.
    EXPECT_FALSE(db::get_item_add_sub_statis_db(1)->bAddItem);
    EXPECT_EQ(db::get_item_add_sub_statis_db_arr().count(), 2);
    EXPECT_EQ(db::get_item_add_sub_statis_db(2), nullptr);
    EXPECT_TRUE(logged(plat::LogLevel::Error, "can't find data in item_add_sub_statis_db by index [2]"));

    // A float field takes an int literal; the fractions of the guide stay fractions.
    EXPECT_EQ(db::get_guide_db("1")->tipWidgetX, 0.25f);
    EXPECT_EQ(db::get_guide_db("1")->tipWidgetY, 1.f);
}

TEST_F(CfgLoaderTest, MapsIterateInFileOrder) {
    std::string text = kSmall;
    ASSERT_TRUE(CfgLoader::initFromText(&text));
    std::vector<std::string> keys;
    for (const auto& e : db::get_role_db_map()) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"9", "2", "5"}));
    // keys() has to agree with iteration, as callers may use either to walk a table in file order.
    EXPECT_EQ(db::get_role_db_map().keys(), keys);
}

TEST_F(CfgLoaderTest, AdvertTableHoldsItsOwnRowsThenTheBannerRows) {
    std::string text = kSmall;
    ASSERT_TRUE(CfgLoader::initFromText(&text));
    // Banner rows are added behind the table's own rows, so one lookup in adv_db finds both kinds.
    EXPECT_EQ(db::get_adv_db_map().keys(), (std::vector<std::string>{"revieve", "map_item", "banner_a"}));
    const db_d::adv_db* a = db::get_adv_db("map_item");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->advType, "embedded");
    EXPECT_EQ(a->rewardItemId, 2);
    EXPECT_EQ(a->rewardAmount, 7);
    EXPECT_EQ(a->tesselIndex, 4);
    EXPECT_TRUE(a->pauseSound);
    EXPECT_EQ(a->tag, "t");
    EXPECT_EQ(a->desc, "d");
    // The banner table keeps its rows too; they are copied over and not moved.
    EXPECT_EQ(db::get_adv_banner_int_db_map().count(), 2);
}

TEST_F(CfgLoaderTest, EveryLookupLogsItsTableKeyWordAndKey) {
    // An empty object loads successfully and leaves the tables empty, so the lookups below are
    // bound to miss.
    std::string text = "{}";
    ASSERT_TRUE(CfgLoader::initFromText(&text));
    for (const db_d::TableInfo& t : db_d::allTables()) {
        SCOPED_TRACE(std::string(t.name));
        cap->clear();
        // Both a key and a position are passed, and the shape of the table decides which one
        // counts. A keyed table reports its key word with [nope]; a grouped or list table reports
        // its position word with [4].
        EXPECT_EQ(db::lookup(t.name, "nope", 4), nullptr);
        std::string word(t.shape == db_d::TableShape::Keyed ? t.keyWord : t.posWord);
        std::string asked = t.shape == db_d::TableShape::Keyed ? "nope" : "4";
        ASSERT_EQ(cap->lines().size(), 1u);
        EXPECT_EQ(cap->lines()[0].text, "can't find data in " + std::string(t.name) + " by " + word + " [" + asked + "]");
        EXPECT_EQ(cap->lines()[0].level, plat::LogLevel::Error);
    }
    // Spot checks of the words.
    cap->clear();
    // Four misses log one line each, read back below by position. For a group table the message
    // has the position and not the group key, so "1001" does not appear in the first line. An
    // empty key shows as empty brackets.
    db::get_weapon_up_db("1001", 7);
    db::get_view_method_call_point_event_db("Panel_x", 2);
    db::get_sub_tessel("k");
    db::get_daily_quest_db("");
    EXPECT_EQ(cap->lines().at(0).text, "can't find data in weapon_up_db by cost [7]");
    EXPECT_EQ(cap->lines().at(1).text, "can't find data in view_method_call_point_event_db by index [2]");
    EXPECT_EQ(cap->lines().at(2).text, "can't find data in sub_tessel by subTesselKey [k]");
    EXPECT_EQ(cap->lines().at(3).text, "can't find data in daily_quest_db by idx []");
}

TEST_F(CfgLoaderTest, InitLoadsOnceAnnouncesOnceAndAnswersAtOnceLater) {
    int announced = 0;
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::CFG_LOAD_FINISH, [&](const std::any&) { ++announced; });
    std::string text = kSmall;
    // Holds the loader's callback, so the test decides when the asset arrives and can look at the
    // state in between.
    std::function<void(const std::string*)> pending;
    CfgLoader::textSource = [&](const std::string& key, std::function<void(const std::string*)> done) {
        EXPECT_EQ(key, "Assets/Game/cfg/allCfgDb.json");
        pending = std::move(done);
    };
    std::vector<bool> results;
    int asked = 0;
    // A copy is needed because textSource is replaced next. A wrapper that called textSource
    // itself would call itself without end.
    auto source = CfgLoader::textSource;
    CfgLoader::textSource = [&](const std::string& key, std::function<void(const std::string*)> done) {
        ++asked;
        source(key, std::move(done));
    };
    // Neither call is answered yet. The second one joins the load under way, so the asset is asked
    // for once and both callbacks wait.
    CfgLoader::init([&](bool ok) { results.push_back(ok); });
    CfgLoader::init([&](bool ok) { results.push_back(ok); });  // while the asset is on its way
    EXPECT_FALSE(CfgLoader::loaded);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(asked, 1);
    // Delivers the text. Decoding, the event and both waiting callbacks are finished by the time
    // this returns.
    pending(&text);
    EXPECT_TRUE(CfgLoader::loaded);
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Info, "decode cfg cost time:"));
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Info, "init cfg cost time:"));

    // Once loaded, init answers within the call, with no new request and no second event.
    CfgLoader::init([&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(asked, 1);
}

TEST_F(CfgLoaderTest, MissingAssetReportsFailureAndStaysFailed) {
    int announced = 0;
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::CFG_LOAD_FINISH, [&](const std::any&) { ++announced; });
    // A null text stands for an asset that can't be had. It is delivered at once, inside init.
    CfgLoader::textSource = [](const std::string&, std::function<void(const std::string*)> done) { done(nullptr); };
    std::vector<bool> results;
    CfgLoader::init([&](bool ok) { results.push_back(ok); });
    CfgLoader::init([&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    // loaded means that loading has ended, not that it went well. The result is kept apart from
    // it, so the second init answers false again without another event.
    EXPECT_TRUE(CfgLoader::loaded);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(db::get_role_db("1001"), nullptr);
}

struct DamagedCase {
    const char* name;
    const char* text;
    const char* logPart;  // the error names the file, the table and the row
};

TEST_F(CfgLoaderTest, DamagedFilesFailWithAClearError) {
    // Besides the file, the messages name the table and row as far as they are known. "row 1[1]"
    // is the second entry of group 1.
    const DamagedCase cases[] = {
        {"not json", "{\"role_db\": {", "Assets/Game/cfg/allCfgDb.json: not JSON"},
        {"root not object", "[1, 2]", "Assets/Game/cfg/allCfgDb.json: expected an object of tables, found array"},
        {"keyed table as array", R"({"role_db": []})",
         "Assets/Game/cfg/allCfgDb.json: table role_db: expected an object of rows, found array"},
        {"grouped id not array", R"({"level_db": {"1": {"id": "1"}}})",
         "Assets/Game/cfg/allCfgDb.json: table level_db, row 1: expected an array of rows, found object"},
        {"list as object", R"({"item_add_sub_statis_db": {}})",
         "table item_add_sub_statis_db: expected an array of rows, found object"},
        {"row not object", R"({"role_db": {"1": 5, "2": {"id": "2"}}})",
         "table role_db, row 1: expected a row object, found int"},
        {"grouped row not object", R"({"up_db": {"1": [{"id": "1"}, "x"]}})",
         "table up_db, row 1[1]: expected a row object, found text"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A finished load is kept, so without this reset the later cases would get the first one's
        // failure and never read their own text.
        CfgLoader::reset();
        cap->clear();
        std::string text = c.text;
        EXPECT_FALSE(CfgLoader::initFromText(&text));
        EXPECT_TRUE(loggedContaining(plat::LogLevel::Error, c.logPart)) << allLines();
        EXPECT_TRUE(CfgLoader::loaded);
        EXPECT_FALSE(CfgLoader::initFromText(&text));  // a second init does not report success
    }
    // What did load stays usable.
    CfgLoader::reset();
    // Case 5 is "row not object": role 1 is a number and role 2 a proper row. The load fails, yet
    // role 2 can be looked up. A case inserted ahead of it shifts this index.
    std::string text = cases[5].text;
    EXPECT_FALSE(CfgLoader::initFromText(&text));
    EXPECT_TRUE(db::get_role_db("2"));
}

TEST_F(CfgLoaderTest, WrongFieldTypeKeepsTheDefaultAndIsReported) {
    std::string text = R"({"role_db": {"1": {"id": "1", "hp": "many", "speed": 1.5, "hpList": [1, "x"], "bKill": 1,
                                            "price": 2.5, "name": "ok"}}})";
    // A wrong field is a warning and the load still succeeds, unlike a wrong table or row shape.
    EXPECT_TRUE(CfgLoader::initFromText(&text)) << allLines();
    const db_d::role_db* r = db::get_role_db("1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->hp, 0);
    // One bad element drops the whole list, the valid 1 included.
    EXPECT_TRUE(r->hpList.empty());
    EXPECT_FALSE(r->bKill);
    // No conversion is tried: 2.5 is not cut to 2, just as the number 1 does not pass for a bool
    // above.
    EXPECT_EQ(r->price, 0);
    EXPECT_EQ(r->speed, 1.5f);
    EXPECT_EQ(r->name, "ok");
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Warn, "table role_db, row 1, field hp: expected int, found text"));
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Warn, "field hpList: expected int[], found array"));
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Warn, "field bKill: expected bool, found int"));
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Warn, "field price: expected int, found float"));
}

TEST_F(CfgLoaderTest, DuplicateKeysKeepTheFirstRow) {
    // Repeats a row, a group and a whole table. In all three the first one stands and the load
    // succeeds.
    std::string text = R"({"role_db": {"1": {"id": "1", "hp": 5}, "2": {"id": "2"}, "1": {"id": "1", "hp": 9}},
                          "level_db": {"1": [{"id": "1", "idx": 1}], "1": [{"id": "1", "idx": 7}, {"id": "1"}]},
                          "skill_db": {"a": {"id": "a", "price0": 1}},
                          "skill_db": {"a": {"id": "a", "price0": 2}}})";
    EXPECT_TRUE(CfgLoader::initFromText(&text));
    EXPECT_EQ(db::get_role_db("1")->hp, 5);
    EXPECT_EQ(db::get_role_db_map().keys(), (std::vector<std::string>{"1", "2"}));
    // The second group "1" has two rows. A count of 1 shows that groups are neither merged nor
    // replaced.
    EXPECT_EQ(db::get_level_db_map().get("1")->count(), 1);
    EXPECT_EQ(db::get_level_db("1", 0)->idx, 1);
    EXPECT_EQ(db::get_skill_db("a")->price0, 1);
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Warn, "table role_db, row 1: duplicate key; the first row is kept"));
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Warn, "table skill_db: table stands twice"));
}

TEST_F(CfgLoaderTest, AbsentTableIsEmptyAndUnknownKeysAreSkipped) {
    // Neither the unknown field nor the unknown table makes the load fail. map_db is absent and
    // acts as an empty table, so lookups in it give null.
    std::string text = R"({"role_db": {"1": {"id": "1", "nosuch": [1]}}, "other_db": {}})";
    EXPECT_TRUE(CfgLoader::initFromText(&text));
    EXPECT_TRUE(db::get_role_db("1"));
    EXPECT_TRUE(db::get_map_db_map().empty());
    EXPECT_EQ(db::get_map_db("1"), nullptr);
}

TEST_F(CfgLoaderTest, ShippedFileLoadsWithoutProblems) {
    EXPECT_TRUE(CfgLoader::initFromFile(shippedPath())) << allLines();
    // Turns each recorded problem into a failure with its place, so one run shows the whole list.
    for (const CfgProblem& p : CfgLoader::problems()) ADD_FAILURE() << p.table << " " << p.row << " " << p.field << ": " << p.message;
    // Every advert point the code names is found in adv_db.
    for (const char* n : db::ADV_DB_ADVNAME::all()) EXPECT_TRUE(db::get_adv_db(n)) << n;
    // Pins the size of the list, so adding or removing an advert name means changing this number
    // too.
    EXPECT_EQ(db::ADV_DB_ADVNAME::all().size(), 23u);
    EXPECT_STREQ(db::ADV_DB_ADVNAME::revieve, "revieve");
    // Heroes and monsters come in file order.
    std::vector<std::string> roles = db::get_role_db_map().keys();
    ASSERT_GE(roles.size(), 2u);
    EXPECT_EQ(roles[0], "1001");
    EXPECT_EQ(roles[1], "1002");
}

// A plain TEST without the fixture, so nothing is reset here. The check that role_db is empty
// relies on the global tables being empty at the start, as CfgTest leaves them in TearDown.
TEST(CfgLoaderParse, ParseIsPureAndMatchesTheFile) {
    std::string text = readFile(std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json");
    db::AllDbType all;
    db_d::CfgLoadCtx ctx;
    // Rows go into the caller's tables and problems into ctx, so a text can be examined without
    // replacing the loaded configuration.
    EXPECT_TRUE(CfgLoader::parse(text, all, ctx));
    EXPECT_TRUE(ctx.problems.empty());
    EXPECT_TRUE(db::get_role_db_map().empty());  // nothing global was touched
    // Shows that the rows did arrive in the local tables, so the empty global one is not just the
    // result of a parse that read nothing.
    EXPECT_GE(all.exp_db.count(), 20);
}
