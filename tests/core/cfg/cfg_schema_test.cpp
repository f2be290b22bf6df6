// The row types hold every table and field of the configuration file, with its type.
#include "CfgTestUtil.h"

#include "core/Tools.h"

#include <map>
#include <sstream>

namespace {

// Pins the configuration schema, its containers and its access by field name to literal
// expectations. The first test turns each table's field descriptors back into text and compares
// that with a hand-written list, so a renamed, moved, retyped or added field shows up as a string
// difference. The later tests work on row objects directly: lookup by names composed at run time,
// copying between row types, and the order and pointer guarantees of the map and array containers.
// The last one repeats part of this through Tools.
struct Expected {
    const char* table;
    const char* shape;
    const char* key;
    const char* pos;
    const char* fields;
};

// Spells out a numbered run of fields, both ends included: seq("arg", 1, 3, "s") gives " arg1:s
// arg2:s arg3:s". Each item brings its own leading space, so the result can be appended straight
// after another field, and lo greater than hi gives an empty string.
std::string seq(const char* prefix, int lo, int hi, const char* type) {
    std::string s;
    for (int k = lo; k <= hi; ++k) s += std::string(" ") + prefix + std::to_string(k) + ":" + type;
    return s;
}

// Starts with a space because it follows other fields in both advert tables. In adv_banner_int_db
// it closes the row after the reward fields, while in adv_db it comes before them.
const std::string kAdvTail =
    " advId:s advType:s defaultRate:i tesselKey:s tesselIndex:i tesselCdKey:s tesselCdIndex:i tesselCountKey:s"
    " tesselCountIndex:i pauseSound:b tag:s desc:s";
// Shared by monster_wave_db and monster_wave2_db, so the two must keep identical columns.
const std::string kWave = "id:s idx:i startTime:f monsterIdList:s[] count:i deltaTime:f groupIdList:s[] type:i";
// The whole row of level_db and also the start of level_tower_db, which adds three fields of its
// own; a change here alters what both tables must match.
const std::string kLevel = "id:s idx:i finishCount:i waveId:s deltaTime:i exp:i";

// Each entry gives the table name, its shape, the key field, the position field and the fields as
// name:type. The letters are those of letter(): s, i, f and b for text, integer, float and
// boolean, with [] added for arrays. Keyed tables leave the position empty. Both the order and the
// spelling of the fields count, since the list is compared as one string; unlcokRoleId, for
// example, must match letter by letter.
std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string>> expectedTables() {
    return {
        {"adv_banner_int_db", "keyed", "advName", "", "advName:s rewardItemId:i rewardAmount:i" + kAdvTail},
        {"adv_db", "keyed", "advName", "", "advName:s" + kAdvTail + " rewardItemId:i rewardAmount:i"},
        {"ad_banner_int_ui_db", "keyed", "viewName", "",
         "viewName:s index:i desc:s bannerEventId:s bBannerOpened:b intEventId:s bInterOpened:b"},
        {"auto_increase_db", "keyed", "itemId", "",
         "itemId:s maxCheckItemId:s maxAmount:i increaseCount:i increaseDelta:i dayUpdate:b"},
        {"building_up_db", "grouped", "id", "idx",
         "id:s idx:i hp:i costExp:i costItem1:s[] costItem2:s[] skillId:s radius:f param:f shopPrice:f shopSkillCount:i "
         "shopExp:f fixCost:i normalAnim:s damagedAnim:s deadAnim:s"},
        {"bullet_db", "keyed", "id", "",
         "id:s type:i classId:i speed:f startSound:s lifeTime:f lifeCount:i atk:f bTrack:b bThrough:b bStayOnRole:b "
         "bKeepDir:b repelForce:f rndBornRadius:f param1:f linkBulletId:s boomBulletId:s fenLieBulletId:s nextBulletId:s "
         "nextBulletTime:f atkDeltaTime:f bIgnoreTime:b sortingOrder:i prefab:s"},
        {"cinema_anchor_db", "keyed", "key", "", "key:s x:f y:f"},
        {"daily_quest_db", "keyed", "idx", "",
         "idx:s order:i quest_type:i all_quest_reward1:s[] all_quest_reward2:s[]" + seq("questId", 1, 8, "s")},
        {"day_night_db", "grouped", "id", "idx", "id:s idx:i waveId:s dayTime:i nightTime:i"},
        {"drop_db", "keyed", "id", "", "id:s type:i prefab:s"},
        {"exp_db", "keyed", "level", "", "level:s value0:f value1:f value2:f" + seq("skillList", 1, 28, "s[]")},
        {"goal_db", "keyed", "id", "", "id:s name:s actionId:s targetId:s type:s value:i bReset:b"},
        {"goal_router_db", "keyed", "type", "", "type:s router:i"},
        {"guide_db", "keyed", "id", "",
         "id:s nextId:s bLastGuide:b statisPoint:i bSave:b bForceGuide:b bindNodeName:s dragNodeName:s[] preEventId:s[] "
         "finishEventId:s[] nodeExtArena:i tipContent:s tipStyle:i tipDelayTime:i tipWidgetX:f tipWidgetY:f maskType:i "
         "soundId:s startGuideEvent:s completeGuideEvent:s maskSoundId:i bScene:b"},
        {"item_add_sub_statis_db", "list", "index", "index", "index:i desc:s bAddItem:b"},
        {"item_db", "keyed", "id", "",
         "id:s initCount:i name:s icon:s sprite:s[] type:i quality:i shopGid:i switchId:s autoSell:b sellItemId:s "
         "sellPrice:i price:i partList:s[] payId:s unlcokRoleId:s skillId:s"},
        {"jump_point_event_db", "keyed", "viewName", "",
         "viewName:s index:i desc:s bJumpSingle:b bJumpBanner:b bJumpLeft:b bJumpBannerOffsetY:i bJumpLeftOffsetY:i"},
        {"language_db", "keyed", "id", "", "id:s chinese:s english:s"},
        {"level_db", "grouped", "id", "idx", kLevel},
        {"level_tower_db", "grouped", "id", "idx", kLevel + " bgRes:s mapRes:s cameraSize:f"},
        {"map_db", "keyed", "id", "",
         "id:s icon:s name:s desc:s order:i music:s mode:i wallId:s bgName:s mapRes:s fireId:s statistics:i[] "
         "gameStatis:i unlockQuestId:s coinAdd:f[] moveSpeedAdd:f[] monHpAdd:f[] fireRate:f initExp:i expKey:s "
         "priceKey:s supMin:i clearMonMin:i buildRes:f initBuildRes:i maxMonsCount:i finishAnim:s showItems:s[]" +
             seq("mapObj", 1, 7, "s[]")},
        {"map_drop_item_db", "grouped", "id", "idx",
         "id:s idx:i itemId:s eachCount:i range1:f[] range2:f[] range3:f[] count1:i count2:i count3:i"},
        {"monster_group_db", "grouped", "id", "idx",
         "id:s idx:i monsterId:s monsterType:i startPos:f[] destPos:f[] bArrow:b"},
        {"monster_wave2_db", "grouped", "id", "idx", kWave},
        {"monster_wave_db", "grouped", "id", "idx", kWave},
        {"online_rewards_db", "keyed", "id", "", "id:s reward_id:s max:i once_increment:i"},
        {"pay_db", "keyed", "id", "",
         "id:s icon:s view:s prefab:s name:s title:s payCode:s order:i gid:i dialogStyle:i desc1:s desc2:s "
         "firstCostItemId:s firstCostCount:i costItemId:s costCount:i switchId:s getItemId:s getCount:i dropId:s "
         "statistics:i price:s maxBuyCount:i"},
        {"quest_db", "keyed", "id", "",
         "id:s type:i gid:i order:i switchId:s icon:s name:s desc:s goals:s[] statistics:i roleId:s skillId:s mapId:s "
         "coinCount:i quest_reward:s[] boss_info:s[]"},
        {"role_db", "keyed", "id", "",
         "id:s listId:s order:i type:i gid:i classId:i name:s desc:s icon:s price:i bAdvTry:b costExp:i hide:b bSuper:b "
         "locked:b skillId:s hp:i hpRateWithHero:f speed:f prefab:s atk:f atkDelta:f pickRange:f deadTime:f "
         "deadEffect:s lifeTime:i exp:f expRate:f anti:f coin:i coinWeight:i hpWeight:i pickupWeight:i "
         "fireWeaponWeight:i dropSkillRate:i dropSkillId:s bDropBox:b bKill:b bInvisible:b bImmunity:b "
         "bChuanCiShield:b bGameOver:b hpList:i[] atkList:f[] preSkillId:s includeMap:s[] monsterWave:s[]"},
        {"signin_db", "keyed", "id", "", "id:s item_id:s count:i"},
        {"skill_db", "keyed", "id", "", "id:s price0:i price1:i price2:i"},
        {"sound_db", "keyed", "id", "", "id:s name:s type:i fileName:s bStopAllEffect:b length:i"},
        {"story3_db", "keyed", "id", "", "id:s step:i time:s cmd:s" + seq("arg", 1, 8, "s")},
        {"sub_tessel", "keyed", "subTesselKey", "", "subTesselKey:s tesselKey:s idx:i"},
        {"super_group_db", "keyed", "id", "", "id:s group1:i group2:i finalGroup:i includeMap:s[]"},
        {"switch_db", "keyed", "id", "", "id:s type:i configs:s delta:i duration:i count:i"},
        {"ui_statis_button_db", "keyed", "viewName", "", "viewName:s index:i desc:s"},
        {"ui_statis_duration_db", "keyed", "viewName", "", "viewName:s index:i desc:s"},
        {"up_db", "grouped", "id", "idx", "id:s idx:i type:i value:f price:i statistics:i icon:s"},
        {"view_method_call_point_event_db", "grouped", "panelName", "index",
         "panelName:s index:i methodName:s pointEventId:i desc:s"},
        {"water_db", "keyed", "id", "", "id:s name:s desc:s icon:s price:i time:i param:f"},
        {"weapon_db", "keyed", "id", "",
         "id:s name:s desc:s icon:s gid:i order:i bulletId:s damageType:i classId:i bulletCount:i bulletMaxCount:i "
         "shotDelta:f shotDir:i shotDeltaDeg:f shotDeltaTime:f skillId:s active:b bChuanCi:b prefab:s skillGroup:i "
         "shootRage:f"},
        {"weapon_up_db", "grouped", "id", "cost", "id:s cost:i level:i atk:f shotDelta:f size:f"},
    };
}

// Gives the type letter used in the expected lists. A kind without a case comes out as "?", which
// none of those lists contains, so a row using it fails the comparison until a letter is added
// here.
std::string letter(db_d::FieldKind k) {
    switch (k) {
        case db_d::FieldKind::Text: return "s";
        case db_d::FieldKind::Int: return "i";
        case db_d::FieldKind::Float: return "f";
        case db_d::FieldKind::Bool: return "b";
        case db_d::FieldKind::TextArr: return "s[]";
        case db_d::FieldKind::IntArr: return "i[]";
        case db_d::FieldKind::FloatArr: return "f[]";
    }
    return "?";
}

// Anything that is neither Keyed nor Grouped reads as "list", so a further shape would need its
// own branch to be told apart.
std::string shapeName(db_d::TableShape s) {
    return s == db_d::TableShape::Keyed ? "keyed" : s == db_d::TableShape::Grouped ? "grouped" : "list";
}

}  // namespace

TEST(CfgSchema, EveryTableAndFieldWithItsTypeInDeclaredOrder) {
    auto expected = expectedTables();
    // The loop below visits only the expected names, so an extra table would go unnoticed without
    // this count. Equal counts, together with finding each distinct name, pair the two sets one to
    // one. Adding a table means changing both numbers and the list.
    ASSERT_EQ(db_d::allTables().size(), 43u);
    ASSERT_EQ(expected.size(), 43u);
    for (const auto& [name, shape, key, pos, fields] : expected) {
        SCOPED_TRACE(name);
        const db_d::TableInfo* t = db_d::findTable(name);
        // The pointer is dereferenced next, so this has to stop the test; the remaining tables are
        // then not checked in that run.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(shapeName(t->shape), shape);
        EXPECT_EQ(t->keyField, key);
        // An empty position means no expectation, so posWord is not compared for keyed tables.
        if (!pos.empty()) {
            EXPECT_EQ(t->posWord, pos);
        }
        // Rebuilds the list in descriptor order, with a space before each field but the first. For
        // skill_db the result is "id:s price0:i price1:i price2:i".
        std::string actual;
        for (const db_d::FieldDesc& f : t->row->fields)
            actual += (actual.empty() ? "" : " ") + std::string(f.name) + ":" + letter(f.kind);
        // One comparison covers the names, kinds, order and number of fields, and a failure prints
        // both lists in full.
        EXPECT_EQ(actual, fields);
    }
}

TEST(CfgSchema, RowTypeNamesAndContainerTypes) {
    db::AllDbType all;
    // Comparing addresses shows that the lookup returns the holder's own member and not a copy, so
    // changes made through the pointer reach the holder.
    EXPECT_EQ(all.getByName<db_d::story3_db_map>("story3_db"), &all.story3_db);
    EXPECT_EQ(all.getByName<db_d::view_method_call_point_event_db_map>("view_method_call_point_event_db"),
              &all.view_method_call_point_event_db);
    EXPECT_EQ(all.getByName<db_d::item_add_sub_statis_db_arr>("item_add_sub_statis_db"), &all.item_add_sub_statis_db);
    // A missing table, or the right name asked with the wrong type, gives null.
    EXPECT_EQ(all.getByName<db_d::story3_db_map>("story2_db"), nullptr);
    // The type is checked as well as the name: story3_db exists, but asking for it as a
    // role_db_map must not yield a pointer to the wrong container.
    EXPECT_EQ(all.getByName<db_d::role_db_map>("story3_db"), nullptr);
    // Checked while compiling, so a mismatch stops the build. The two lines show how grouped
    // tables nest: a group is an array of rows, and the table is a map whose values are such
    // arrays.
    static_assert(std::is_same_v<db_d::view_method_call_point_event_db_panelName_arr,
                                 db_d::ArrBase<db_d::view_method_call_point_event_db>>);
    static_assert(std::is_same_v<db_d::level_db_map, db_d::MapBase<db_d::level_db_id_arr>>);
}

// Covers fields whose names are put together from a prefix and a number. exp_db ends at value2 and
// skillList28, so value3 and skillList29 serve as the first names past the end.
TEST(CfgSchema, ComposedNameAccess) {
    db_d::exp_db e;
    e.value0 = 5;
    e.value2 = 9;
    e.skillList7 = {"a", "b"};
    EXPECT_EQ(db_d::getField<float>(e, "value0"), 5.f);
    EXPECT_EQ(db_d::getField<float>(e, "value2"), 9.f);
    EXPECT_TRUE(db_d::hasField<db_d::exp_db>("value2"));
    EXPECT_FALSE(db_d::hasField<db_d::exp_db>("value3"));
    // Reading an absent field gives the type's zero value, so callers that must tell a missing
    // field from a stored 0 have to ask hasField first.
    EXPECT_EQ(db_d::getField<float>(e, "value3"), 0.f);
    EXPECT_EQ(db_d::getField<std::vector<std::string>>(e, "skillList7"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(db_d::hasField<db_d::exp_db>("skillList28"));
    EXPECT_FALSE(db_d::hasField<db_d::exp_db>("skillList29"));
    EXPECT_TRUE(db_d::getField<std::vector<std::string>>(e, "skillList29").empty());
    // The kind must match: a float field asked as text yields nothing.
    EXPECT_EQ(db_d::fieldPtr<std::string>(e, "value0"), nullptr);

    db_d::skill_db s;
    s.price1 = 45;
    int k = 0;
    std::vector<int> prices;
    // Walks price0, price1 and price2 and stops at price3, which the row lacks. The name is built
    // from k before the increment in the body, so each price is read once. Only price1 was set,
    // hence 0, 45, 0.
    while (db_d::hasField<db_d::skill_db>("price" + std::to_string(k)))
        prices.push_back(db_d::getField<int32_t>(s, "price" + std::to_string(k++)));
    EXPECT_EQ(prices, (std::vector<int>{0, 45, 0}));

    db_d::map_db m;
    // Writing by name reports success and changes the real member, as the direct read of mapObj3
    // confirms.
    EXPECT_TRUE(db_d::setField(m, "mapObj3", std::vector<std::string>{"3001", "1", "2"}));
    EXPECT_EQ(m.mapObj3, (std::vector<std::string>{"3001", "1", "2"}));
    // Numbering starts at 1 here, unlike the prices. mapObj1 to mapObj7 exist, so the loop stops
    // with n at 8, the first missing number.
    int n = 1;
    while (db_d::hasField<db_d::map_db>("mapObj" + std::to_string(n))) ++n;
    EXPECT_EQ(n, 8);
    // An absent name is refused with false, so the result tells the caller whether anything was
    // stored.
    EXPECT_FALSE(db_d::setField(m, "mapObj8", std::vector<std::string>{}));
}

TEST(CfgSchema, ConvertTypeCopiesFieldsOfEqualNameAndKind) {
    db_d::level_tower_db floor;
    floor.id = "100";
    floor.idx = 2;
    floor.finishCount = 50;
    floor.waveId = "t100_2";
    floor.deltaTime = 10;
    floor.exp = 30;
    // level_db has no cameraSize, so this value has nowhere to go; the conversion must still
    // succeed and carry over the six shared fields.
    floor.cameraSize = 6;
    db_d::level_db lv = db_d::convertType<db_d::level_db>(floor);
    EXPECT_EQ(lv.id, "100");
    EXPECT_EQ(lv.idx, 2);
    EXPECT_EQ(lv.finishCount, 50);
    EXPECT_EQ(lv.waveId, "t100_2");
    EXPECT_EQ(lv.deltaTime, 10);
    EXPECT_EQ(lv.exp, 30);
}

// Checks the guarantees that code holding rows depends on: keys stay in the order they were added,
// pointers to values stay valid while the map grows, and a repeated add does not overwrite.
TEST(CfgContainers, MapKeepsInsertionOrderAndTheFirstValue) {
    db_d::MapBase<int> m;
    EXPECT_TRUE(m.add("b", 1));
    EXPECT_TRUE(m.add("a", 2));
    // Kept across the thousand additions below. If growth relocated the values, the later
    // comparison with a fresh lookup would fail.
    const int* first = m.get("b");
    EXPECT_EQ(m.add("b", 3), nullptr);  // a duplicate keeps the first value
    EXPECT_EQ(*m.get("b"), 1);
    for (int i = 0; i < 1000; ++i) m.add("k" + std::to_string(i), i);
    EXPECT_EQ(m.get("b"), first);  // values never move
    // Unlike add, set replaces the value of an existing key. The key keeps its place, so "a" is
    // still second after "b".
    m.set("a", 5);
    EXPECT_EQ(m.keys().at(1), "a");
    EXPECT_EQ(*m.get("a"), 5);
    EXPECT_EQ(m.get("zz"), nullptr);
    EXPECT_EQ(m.at(0)->key, "b");
    // A position outside the range gives null rather than wrapping around to the last entry.
    EXPECT_EQ(m.at(-1), nullptr);
    // The copy must carry both the key order and the values; k999 was the last key added, so
    // finding it shows the lookup reaches the end.
    db_d::MapBase<int> copy = m;
    EXPECT_EQ(copy.keys(), m.keys());
    EXPECT_EQ(*copy.get("k999"), 999);
    // Only the new map is read from here on, since the source has given up its contents.
    db_d::MapBase<int> moved = std::move(copy);
    EXPECT_EQ(*moved.get("k5"), 5);

    db_d::ArrBase<int> a;
    a.add(7);
    EXPECT_EQ(*a.get(0), 7);
    // With one element, index 1 is just past the end and -1 just before the start; both give null.
    EXPECT_EQ(a.get(1), nullptr);
    EXPECT_EQ(a.get(-1), nullptr);
    EXPECT_EQ(a.count(), 1);
}

// Repeats the field access through Tools, which has to agree with the db_d functions on the same
// rows: skillList28 is found and skillList29 is not.
TEST(CfgSchema, RowsAndTheHolderWorkWithTheToolsFieldAccess) {
    db_d::exp_db e;
    e.value1 = 12.5f;
    EXPECT_EQ((Tools::getFieldValue<db_d::exp_db, float>(e, "value1")), 12.5f);
    EXPECT_TRUE(Tools::containField<db_d::exp_db>("skillList28"));
    EXPECT_FALSE(Tools::containField<db_d::exp_db>("skillList29"));
    db_d::level_tower_db floor;
    floor.waveId = "t100_1";
    floor.finishCount = 9;
    db_d::level_db lv = Tools::convertType<db_d::level_db>(floor);
    EXPECT_EQ(lv.waveId, "t100_1");
    EXPECT_EQ(lv.finishCount, 9);
    // These fields are static and keep whatever an earlier test assigned, so they are put back
    // before the default of open_cdkey is read.
    db::tessel_db::reset();
    EXPECT_EQ((Tools::getFieldValue<db::tessel_db, int>("open_cdkey")), 1);
    // The reflection used by Tools and the class's own field list must cover the same number of
    // fields.
    EXPECT_EQ(plat::staticFieldsOf<db::tessel_db>().size(), db::tessel_db::fields().size());
}
