/*
 * Exercises field tables that let plain structs be read from JSON, written to JSON and accessed by
 * member name. Each struct is registered by a macro listing its members; the tests then go from
 * JSON text through a parsed value into a record, and back to text. Strict reading rejects a
 * record with any bad member, while lenient reading reports each bad member by path and keeps the
 * rest. The same access by name also works on static members, whose values are shared by the whole
 * process and so are put back at the end of their test.
 */
#include "platform/data/FieldTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plat::Json;
using plat::MapMode;
using plat::OptString;

namespace fieldtest {

// Enum values travel as JSON integers: 2 reads as Monster, while the name "Hero" is refused.
enum class Kind : int32_t { None = 0, Hero = 1, Monster = 2 };

struct Reward {
    std::string itemId;
    int32_t amount = 0;
};
PLAT_FIELDS(Reward, itemId, amount)

struct Row {
    std::string id;
    // A default other than zero lets the tests tell a member that was left alone from one that was
    // set to zero.
    int32_t hp = 10;
    int64_t stamp = 0;
    float speed = 1.5f;
    double ratio = 0;
    bool boss = false;
    // Has three states that matter here: no value, which is written as null, an empty text, and a
    // text with content.
    OptString userData;
    Kind kind = Kind::None;
    std::vector<int32_t> drops;
    std::vector<std::vector<int32_t>> pairs;
    Reward reward;
    // Iterates in insertion order rather than sorted by key, so output keeps the order of the
    // input.
    plat::OrderedMap<std::string, Reward> extra;
    Json any;
};
// The names stand in declaration order, and the expected JSON texts below depend on that order.
PLAT_FIELDS(Row, id, hp, stamp, speed, ratio, boss, userData, kind, drops, pairs, reward, extra, any)

struct Values {
    // Each member holds the number in its own name, so a lookup composed from "value" and k can be
    // checked against k.
    int32_t value1 = 1, value2 = 2, value3 = 3, value4 = 4, value5 = 5;
    float rate = 0.5f;
    OptString note;
};
PLAT_FIELDS(Values, value1, value2, value3, value4, value5, rate, note)

// Two row types with fields in common, as the advert tables have.
struct BannerRow {
    std::string advName;
    std::string advId;
    int32_t defaultRate = 0;
    float width = 0;
    std::string tag;
};
PLAT_FIELDS(BannerRow, advName, advId, defaultRate, width, tag)
struct AdvRow {
    std::string advName;
    int32_t advId = 0; // same name, other kind: not copied
    int32_t defaultRate = 0;
    std::string tag;
    // Has no counterpart in BannerRow, so the default has to survive a conversion.
    std::string desc = "none";
};
PLAT_FIELDS(AdvRow, advName, advId, defaultRate, tag, desc)

struct Holder {
    static inline std::vector<int32_t> ad_banner_switchs{};
    static inline int32_t open_cdkey = 1;
    static inline float ad_inst_cd = 0.5f;
    static inline bool isPayEnabled = true;
    static inline std::string s_kefu_text;
};
PLAT_STATIC_FIELDS(Holder, ad_banner_switchs, open_cdkey, ad_inst_cd, isPayEnabled, s_kefu_text)

struct Empty {};
PLAT_FIELDS(Empty)

} // namespace fieldtest

using namespace fieldtest;

namespace {

// Uses EXPECT_TRUE because the ASSERT_ macros work only in functions returning void. A bad text
// therefore records a failure and the test goes on with a default Json.
Json parse(const char* text) {
    auto j = plat::tryParseJson(text);
    EXPECT_TRUE(j) << text;
    return j ? *j : Json();
}

// Reduces a result to its error paths, in the order they were reported, so one comparison checks
// both which members failed and their sequence.
std::vector<std::string> paths(const plat::MapResult& r) {
    std::vector<std::string> out;
    for (const auto& e : r.errors)
        out.push_back(e.path);
    return out;
}

} // namespace

TEST(FieldTable, ReadsEveryKind) {
    Row row;
    // "unknown" has no matching member and is ignored even in strict mode. "speed" is given as the
    // integer 2, which a floating field accepts.
    auto r = plat::fromJson(parse(R"({
        "id": "h1", "hp": -7, "stamp": 638000000000000001, "speed": 2, "ratio": 0.25, "boss": true,
        "userData": "", "kind": 2, "drops": [1, 2, 3], "pairs": [[1, 5], [2, 6]],
        "reward": {"itemId": "9", "amount": 4}, "extra": {"b": {"amount": 1}, "a": {"itemId": "x"}},
        "any": {"free": [1, "two"]}, "unknown": {"deep": [1]}
    })"),
                            row, MapMode::Strict);
    ASSERT_TRUE(r.ok) << r.describe();
    EXPECT_EQ(row.id, "h1");
    EXPECT_EQ(row.hp, -7);
    // An odd number above 2^53 has no exact double, so this passes only if the integer never goes
    // through floating point.
    EXPECT_EQ(row.stamp, INT64_C(638000000000000001));
    EXPECT_EQ(row.speed, 2.0f);
    EXPECT_EQ(row.ratio, 0.25);
    EXPECT_TRUE(row.boss);
    ASSERT_TRUE(row.userData.has_value());
    EXPECT_EQ(*row.userData, "");
    EXPECT_EQ(row.kind, Kind::Monster);
    EXPECT_EQ(row.drops, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(row.pairs, (std::vector<std::vector<int32_t>>{{1, 5}, {2, 6}}));
    EXPECT_EQ(row.reward.itemId, "9");
    EXPECT_EQ(row.reward.amount, 4);
    ASSERT_EQ(row.extra.size(), 2u);
    // "b" comes first in the text and must stay first, although "a" sorts before it.
    EXPECT_EQ(row.extra.begin()->first, "b");
    EXPECT_EQ(row.extra.at("a").itemId, "x");
    EXPECT_EQ(row.any, parse(R"({"free": [1, "two"]})"));
}

TEST(FieldTable, MissingMembersKeepDefaultsAndNullIsDistinctFromEmpty) {
    Row row;
    // Only userData is present, so hp and speed have to show their initializers. An absent member
    // is no error, even in strict mode.
    ASSERT_TRUE(plat::fromJson(parse(R"({"userData": null})"), row, MapMode::Strict));
    EXPECT_EQ(row.hp, 10);
    EXPECT_EQ(row.speed, 1.5f);
    EXPECT_FALSE(row.userData.has_value());

    Row withText;
    ASSERT_TRUE(plat::fromJson(parse(R"({"userData": ""})"), withText, MapMode::Strict));
    EXPECT_EQ(withText.userData, OptString(""));

    // Writing keeps the distinction too: no value gives null, and an empty text gives "".
    EXPECT_EQ(plat::toJson(row)["userData"], Json(nullptr));
    EXPECT_EQ(plat::toJson(withText)["userData"], Json(""));
}

// One member at a time: whether strict reading accepts it, and what lenient reading leaves.
TEST(FieldTable, StrictVersusLenientMapping) {
    struct Case {
        const char* json;
        bool accepted;
        const char* errorPath; // lenient error path when not accepted
    };
    // The kind of JSON number counts, not just its value: 5.0 is refused for an int32 field, while
    // the integer 3 is accepted for a float. Out-of-range values are errors and don't wrap:
    // 2147483648 is one above the int32 maximum, and 1e39 is above the largest float, about
    // 3.4e38. Null is accepted for a string or a list but not for a number. Paths use dots for
    // members and map keys and zero-based brackets for elements, so pairs[1][1] is the "y" in the
    // second inner list.
    const Case cases[] = {
        {R"({"hp": 5})", true, ""},
        {R"({"hp": "5"})", false, "hp"},
        {R"({"hp": 5.0})", false, "hp"},
        {R"({"hp": 2147483647})", true, ""},
        {R"({"hp": 2147483648})", false, "hp"},
        {R"({"hp": -2147483649})", false, "hp"},
        {R"({"hp": null})", false, "hp"},
        {R"({"hp": true})", false, "hp"},
        {R"({"stamp": 9223372036854775807})", true, ""},
        {R"({"stamp": 9223372036854775808})", false, "stamp"},
        {R"({"speed": 3})", true, ""},
        {R"({"speed": 3.25})", true, ""},
        {R"({"speed": 1e39})", false, "speed"},
        {R"({"speed": "3"})", false, "speed"},
        {R"({"ratio": 7})", true, ""},
        {R"({"boss": 1})", false, "boss"},
        {R"({"boss": "true"})", false, "boss"},
        {R"({"id": 5})", false, "id"},
        {R"({"id": null})", true, ""},
        {R"({"userData": 3})", false, "userData"},
        {R"({"kind": 1})", true, ""},
        {R"({"kind": "Hero"})", false, "kind"},
        {R"({"kind": 1.0})", false, "kind"},
        {R"({"drops": [1, "x", 3]})", false, "drops[1]"},
        {R"({"drops": "1;2"})", false, "drops"},
        {R"({"drops": null})", true, ""},
        {R"({"pairs": [[1], [2, "y"]]})", false, "pairs[1][1]"},
        {R"({"reward": {"amount": "many"}})", false, "reward.amount"},
        {R"({"reward": [1]})", false, "reward"},
        {R"({"extra": {"k": {"amount": 1.5}}})", false, "extra.k.amount"},
        {R"({"any": "whatever"})", true, ""},
        {R"({"nobody": [1, 2]})", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Json j = parse(c.json);

        auto strict = plat::fromJsonStrict<Row>(j);
        EXPECT_EQ(strict.has_value(), c.accepted);

        // A new Row for each case keeps values read earlier from hiding a failure.
        Row lenient;
        auto r = plat::fromJson(j, lenient, MapMode::Lenient);
        EXPECT_EQ(r.ok, c.accepted);
        if (!c.accepted) {
            // Exactly one error is expected, so a failure deep inside a list, record or map must
            // not be reported again by the levels around it.
            ASSERT_EQ(r.errors.size(), 1u) << r.describe();
            EXPECT_EQ(r.errors[0].path, c.errorPath);
        }
    }
}

TEST(FieldTable, StrictFailsTheWholeRecordLenientKeepsTheRest) {
    Json j = parse(R"({"id": "h2", "hp": "x", "speed": 4, "drops": [1, "bad", 3], "boss": 0})");
    EXPECT_FALSE(plat::fromJsonStrict<Row>(j));

    Row row;
    auto r = plat::fromJson(j, row, MapMode::Lenient);
    EXPECT_FALSE(r.ok);
    // Errors follow the order of the JSON text: drops comes before boss here, although Row
    // declares boss first.
    EXPECT_EQ(paths(r), (std::vector<std::string>{"hp", "drops[1]", "boss"}));
    EXPECT_EQ(row.id, "h2");
    EXPECT_EQ(row.hp, 10);
    EXPECT_EQ(row.speed, 4.0f);
    // The bad element keeps its place with the value 0, so the elements after it don't move to
    // other indexes.
    EXPECT_EQ(row.drops, (std::vector<int32_t>{1, 0, 3}));
    EXPECT_FALSE(row.boss);
    EXPECT_EQ(r.describe(), "hp: expected int32, got string; drops[1]: expected int32, got string; "
                            "boss: expected bool, got integer");
}

TEST(FieldTable, RecordItselfMustBeAnObject) {
    // Lenient mode forgives bad members, not a bad record: with no object there is nothing to read
    // members from.
    for (const char* text : {"null", "[]", "3", "\"x\""}) {
        SCOPED_TRACE(text);
        Row row;
        EXPECT_FALSE(plat::fromJson(parse(text), row, MapMode::Strict).ok);
        EXPECT_FALSE(plat::fromJson(parse(text), row, MapMode::Lenient).ok);
        EXPECT_FALSE(plat::parseRecord<Row>(text, MapMode::Lenient));
    }
    plat::MapResult r;
    EXPECT_FALSE(plat::parseRecord<Row>("{oops", MapMode::Lenient, &r));
    EXPECT_FALSE(r.ok);

    // r is reused after the failed parse above. The path check that follows expects just "hp", so
    // no earlier error may remain in it.
    auto lenient = plat::parseRecord<Row>(R"({"id":"a","hp":"x"})", MapMode::Lenient, &r);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->id, "a");
    EXPECT_EQ(paths(r), (std::vector<std::string>{"hp"}));
    EXPECT_FALSE(plat::parseRecord<Row>(R"({"id":"a","hp":"x"})", MapMode::Strict));
}

TEST(FieldTable, WritesDeclarationOrderAndReadsItBack) {
    Row row;
    row.id = "m1";
    row.hp = 3;
    // This is 2^53 + 1, the smallest positive integer a double can't hold.
    row.stamp = INT64_C(9007199254740993);
    // Expected as 0.1 in the text. Widened to double, the same float would show as about
    // 0.10000000149.
    row.speed = 0.1f;
    // Written as 7.0, so the value stays a floating number in the text.
    row.ratio = 7.0;
    row.kind = Kind::Hero;
    row.drops = {4};
    row.reward = {"2", 10};
    // "z" is inserted before "a" to show that the output isn't sorted.
    row.extra["z"] = {"1", 1};
    row.extra["a"] = {"2", 2};
    EXPECT_EQ(plat::toJsonText(row),
              R"({"id":"m1","hp":3,"stamp":9007199254740993,"speed":0.1,"ratio":7.0,"boss":false,)"
              R"("userData":null,"kind":1,"drops":[4],"pairs":[],"reward":{"itemId":"2","amount":10},)"
              R"("extra":{"z":{"itemId":"1","amount":1},"a":{"itemId":"2","amount":2}},"any":null})");

    auto back = plat::parseRecord<Row>(plat::toJsonText(row), MapMode::Strict);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->speed, 0.1f);
    EXPECT_EQ(back->stamp, row.stamp);
    // Comparing the full texts also covers the members that have no check of their own.
    EXPECT_EQ(plat::toJsonText(*back), plat::toJsonText(row));
    EXPECT_EQ(plat::toJsonText(Empty{}), "{}");
}

TEST(FieldTable, TableOfRowsKeepsFileOrder) {
    plat::OrderedMap<std::string, Reward> table;
    // A map can be the top-level target, without a record around it. The keys 30, 4, 12 are sorted
    // neither as numbers nor as text, so the expected order can come only from the input.
    auto r = plat::fromJson(parse(R"({"30": {"itemId": "c"}, "4": {"itemId": "a"}, "12": {"itemId": "b"}})"),
                            table, MapMode::Lenient);
    ASSERT_TRUE(r.ok);
    std::string order;
    for (const auto& [key, row] : table)
        order += key + "=" + row.itemId + " ";
    EXPECT_EQ(order, "30=c 4=a 12=b ");
    EXPECT_EQ(
        plat::toJsonText(table),
        R"({"30":{"itemId":"c","amount":0},"4":{"itemId":"a","amount":0},"12":{"itemId":"b","amount":0}})");
}

TEST(FieldTable, AccessByName) {
    // The table describes the type and holds no record, which is why each access below also passes
    // v.
    const auto& t = plat::fieldsOf<Values>();
    Values v;
    EXPECT_TRUE(t.has("value3"));
    EXPECT_FALSE(t.has("value6"));
    EXPECT_FALSE(t.has(""));
    EXPECT_EQ(t.size(), 7u);
    // Indexes start at zero and follow the registration list: five value members come before rate.
    EXPECT_EQ(t[5].name, "rate");
    EXPECT_EQ(t[5].kind(), plat::FieldKind::Float);

    // Composed names, as tables with value1..valueN are read.
    for (int k = 1; k <= 5; ++k) {
        // Joins prefix and number into a member name, so k = 3 finds "value3". The result is empty
        // when no such member exists, as for 6 and -1.
        auto i = t.indexOf("value", k);
        ASSERT_TRUE(i) << k;
        EXPECT_EQ(t.get<int32_t>(v, *i), k);
        EXPECT_EQ(t.get<int32_t>(v, "value" + std::to_string(k)), k);
    }
    EXPECT_FALSE(t.indexOf("value", 6));
    EXPECT_FALSE(t.indexOf("value", -1));

    EXPECT_TRUE(t.set(v, "value2", 20));
    EXPECT_EQ(v.value2, 20);
    EXPECT_FALSE(t.set(v, "value9", 1));
    // Setting from a C++ double goes by value: 2.5 is refused, but 21.0 is stored as 21. Reading
    // JSON is stricter and refuses 5.0 for an int32 member.
    EXPECT_FALSE(t.set(v, "value2", 2.5)); // not an integer
    EXPECT_TRUE(t.set(v, "value2", 21.0)); // an integral double is
    EXPECT_EQ(v.value2, 21);
    EXPECT_FALSE(t.set(v, "value2", std::string("3")));

    // Numeric conversions, pointers of the exact type only.
    EXPECT_EQ(t.get<int64_t>(v, "value1"), 1);
    EXPECT_EQ(t.get<float>(v, "rate"), 0.5f);
    // The stored 0.5 is not cut to 0; a value that doesn't fit the requested type gives nothing.
    EXPECT_EQ(t.get<int32_t>(v, "rate"), std::nullopt);
    EXPECT_EQ(t.get<std::string>(v, "rate"), std::nullopt);
    EXPECT_NE(t.ptr<int32_t>(v, "value4"), nullptr);
    // A pointer gives direct access to the member, so no conversion is possible: writing eight
    // bytes through it would run past a four-byte int32.
    EXPECT_EQ(t.ptr<int64_t>(v, "value4"), nullptr);
    *t.ptr<int32_t>(v, "value4") = 44;
    EXPECT_EQ(v.value4, 44);

    // A null text reads as nothing; a set text is there.
    EXPECT_EQ(t.get<std::string>(v, "note"), std::nullopt);
    EXPECT_TRUE(t.set(v, "note", "hi"));
    EXPECT_EQ(t.get<std::string>(v, "note"), "hi");
    EXPECT_EQ(t.get<OptString>(v, "note"), OptString("hi"));
    EXPECT_EQ(t.get<Json>(v, "note"), Json("hi"));

    EXPECT_TRUE(t.setJson(v, "rate", Json(2)).ok);
    EXPECT_EQ(v.rate, 2.0f);
    auto bad = t.setJson(v, "rate", Json("fast"));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.errors[0].path, "rate");
    // The failed call above leaves the value of the last successful one.
    EXPECT_EQ(v.rate, 2.0f);
}

TEST(FieldTable, ConvertTypeCopiesFieldsOfEqualNameAndType) {
    // Values follow declaration order. advId is text here and int32 in AdvRow, so "ad7" isn't
    // carried over and the target keeps 0. width has no target at all and is dropped.
    BannerRow b{"map_item", "ad7", 30, 2.5f, "banner"};
    AdvRow a = plat::convertType<AdvRow>(b);
    EXPECT_EQ(a.advName, "map_item");
    EXPECT_EQ(a.advId, 0);
    EXPECT_EQ(a.defaultRate, 30);
    EXPECT_EQ(a.tag, "banner");
    EXPECT_EQ(a.desc, "none");

    Row from;
    from.id = "t1";
    from.drops = {7, 8};
    from.reward = {"5", 6};
    // With the same type on both sides every registered field matches, so lists and nested records
    // are copied as well.
    Row to = plat::convertType<Row>(from);
    EXPECT_EQ(plat::toJsonText(to), plat::toJsonText(from));
}

TEST(FieldTable, StaticHolderByName) {
    const auto& t = plat::staticFieldsOf<Holder>();
    EXPECT_TRUE(t.has("open_cdkey"));
    EXPECT_FALSE(t.has("nothing"));
    EXPECT_EQ(t.get<int32_t>("open_cdkey"), 1);
    EXPECT_TRUE(t.set("open_cdkey", 0));
    // The write reaches the static member itself, not a copy held by the table.
    EXPECT_EQ(Holder::open_cdkey, 0);
    ASSERT_NE(t.ptr<std::vector<int32_t>>("ad_banner_switchs"), nullptr);
    // The pointer refers to the live vector, so assigning through it changes Holder directly.
    t.ptr<std::vector<int32_t>>("ad_banner_switchs")->assign({1, 0, 3});
    EXPECT_EQ(Holder::ad_banner_switchs, (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(t.ptr<std::vector<float>>("ad_banner_switchs"), nullptr);

    auto bad = t.setJson("isPayEnabled", Json("false"));
    EXPECT_FALSE(bad.ok);
    // The text "false" isn't taken for a bool, and the refused call leaves the old value.
    EXPECT_TRUE(Holder::isPayEnabled);
    EXPECT_TRUE(t.setJson("s_kefu_text", Json("hello")).ok);
    EXPECT_EQ(Holder::s_kefu_text, "hello");

    EXPECT_EQ(
        plat::dumpJson(t.toJson()),
        R"({"ad_banner_switchs":[1,0,3],"open_cdkey":0,"ad_inst_cd":0.5,"isPayEnabled":true,"s_kefu_text":"hello"})");
    std::string names;
    for (const auto& f : t.fields())
        names += std::string(f.name) + ":" + plat::fieldKindName(f.kind()) + " ";
    EXPECT_EQ(
        names,
        "ad_banner_switchs:array open_cdkey:int32 ad_inst_cd:float isPayEnabled:bool s_kefu_text:string ");

    // These statics outlive the test. Without the reset, another run in the same process would
    // find open_cdkey at 0 and fail its first value check.
    Holder::open_cdkey = 1;
    Holder::ad_banner_switchs.clear();
    Holder::isPayEnabled = true;
    Holder::s_kefu_text.clear();
}

namespace fieldtest {
struct Flags {
    // std::vector<bool> packs its elements and hands out proxies instead of bool references, so
    // element access differs from that of other vectors.
    std::vector<bool> on;
    std::vector<float> rates;
    std::optional<Reward> bonus;
};
PLAT_FIELDS(Flags, on, rates, bonus)
} // namespace fieldtest

TEST(FieldTable, BoolVectorsFloatVectorsAndOptionalRecords) {
    auto f = plat::parseRecord<Flags>(R"({"on":[true,false,true],"rates":[0.1,2],"bonus":{"amount":3}})",
                                      MapMode::Strict);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->on, (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(f->bonus);
    EXPECT_EQ(f->bonus->amount, 3);
    // The integer 2 was read into a float and therefore comes back as 2.0. The absent itemId is
    // written with its empty default.
    EXPECT_EQ(plat::toJsonText(*f),
              R"({"on":[true,false,true],"rates":[0.1,2.0],"bonus":{"itemId":"","amount":3}})");
    f->bonus.reset();
    // An empty optional record is written as null; the member isn't left out.
    EXPECT_EQ(plat::toJsonText(*f), R"({"on":[true,false,true],"rates":[0.1,2.0],"bonus":null})");
    EXPECT_FALSE(plat::parseRecord<Flags>(R"({"on":[1]})", MapMode::Strict));

    EXPECT_TRUE(plat::hasField<Flags>("rates"));
    // The free functions find the table from the record type, so callers need only the object and
    // the name.
    EXPECT_EQ(plat::getField<std::vector<float>>(*f, "rates"), (std::vector<float>{0.1f, 2.0f}));
    EXPECT_TRUE(plat::setField(*f, "rates", std::vector<float>{1.0f}));
    EXPECT_EQ(f->rates, std::vector<float>{1.0f});
}
