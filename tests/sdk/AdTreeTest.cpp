// The ad tree: slots, schemes and templates from their records, the weighted draws, fallback,
// cool-downs, guards and the reward rule.
#include "AdCase.h"

#include "sdk/adv/KVAdvTemplate.h"

using namespace KVSDK;
using nwtest::FakeAdScript;
using nwtest::FakeAds;
using plat::Json;

namespace {

using Ev = FakeAdScript::Event;
using Texts = std::vector<std::string>;

// Adds nothing to the shared fixture; the name groups the tests of the tree.
class AdTree : public nwtest::AdCase {};

TEST_F(AdTree, DrawsWalkTheWeightsWithTheDrawnNumber) {
    struct Case {
        bool slot;
        std::vector<int32_t> weights;
        int u; // the draw in [0, sum)
        int32_t want;
    };
    // A slot draw over {30, 70} gives index 0 up to 29 and index 1 from 30. With weights of zero a
    // slot takes index 0 but a fallback gives -1. Over {150, 50} a fallback gives 0 even for 199.
    // In {20, -5, 30} the negative weight counts as nothing: 25 less 20 leaves 5, which falls in
    // the 30.
    const std::vector<Case> cases = {
        {true, {30, 70}, 29, 0},   {true, {30, 70}, 30, 1},     {true, {30, 70}, 99, 1},
        {true, {0, 0}, -1, 0},     {true, {}, -1, -1},          {true, {100, 150}, 180, 1},
        {false, {30, 30}, 29, 0},  {false, {30, 30}, 45, 1},    {false, {60, 60}, 50, 0},
        {false, {60, 60}, 100, 1}, {false, {60, 60}, 119, 1},   {false, {150, 50}, 199, 0},
        {false, {0, 100}, 5, 1},   {false, {0, 0}, -1, -1},     {false, {}, -1, -1},
        {false, {20, -5, 30}, 25, 2},
    };
    for (const Case& c : cases) {
        // The engine takes ownership in the next line. The bare pointer is kept only to read the
        // draw count, and it is valid until another generator replaces this one.
        auto* random = new plat::ScriptedRandom({0.5f}, {c.u});
        engine().setRandom(std::unique_ptr<plat::IRandom>(random));
        const int32_t got = c.slot ? KVAdvDraw::slotIndex(c.weights) : KVAdvDraw::fallbackIndex(c.weights);
        // A case with u below zero expects no draw at all, which the count below confirms, so its
        // -1 is a marker and not a number to be drawn.
        EXPECT_EQ(got, c.want) << (c.slot ? "slot u=" : "fallback u=") << c.u;
        // Nothing is drawn when no weight counts.
        EXPECT_EQ(random->intsDrawn(), c.u < 0 ? 0u : 1u);
    }
}

TEST_F(AdTree, EveryConstructionFaultIsWarnedAndTheRestBuilt) {
    // In order: a sound template, one without moduleName, one whose args is text and not a list,
    // one with an unknown module, and one whose lists mix usable and unusable elements.
    Json templates = {
        {"ok", tpl("FakeVideoObject", {"v1"})},
        {"tm", {{"args", {"x"}}}},
        {"ta", {{"moduleName", "FakeVideoObject"}, {"args", "v1"}}},
        {"tu", tpl("Nope", {"x"})},
        {"tn", tpl("FakeVideoObject", {"v2"}, {{"args", {7, "v2"}}, {"argWeightsData", {5, 100}}, {"loadTypes", {2, "2"}}})},
    };
    // Slot s1 lacks schemes and s2 lacks subAids. Slot s3 has one scheme without tids and one
    // naming an unknown template. The remaining slots are well formed and differ in the templates
    // or sub ids they name.
    Json slots = {
        {"s1", {{"subAids", Json::array()}}},
        {"s2", {{"schemes", Json::array({{{"tids", {"ok"}}}})}}},
        {"s3", {{"schemes", Json::array({{{"exp", ""}}, {{"tids", {"nope"}}}})}, {"subAids", Json::array()}}},
        {"s4", slot({"tm"})},
        {"s5", slot({"tu", "ok"})},
        {"s6", slot({"ok"}, Json::object(), {"sub6", 9, true})},
    };
    startWith(showList(templates, slots));
    const Texts warnings = {
        "KVSDK/trimAd/KVAdvSlot: 【警告】广告位【 s1 】缺少必配字段schemes,或该字段格式非法",
        "KVSDK/trimAd/KVAdvSlot: 【警告】广告位【 s2 】缺少必配字段subAids,或该字段格式非法",
        R"(KVSDK/trimAd/KVAdvScheme: 【警告】策略【 {"exp":""} 】缺少必配字段tids,或该字段格式非法)",
        R"(KVSDK/trimAd/KVAdvScheme: 【警告】策略【 {"tids":["nope"]} 】缺少必配字段tids,或该字段格式非法)",
        "KVSDK/trimAd/KVAdvTemplate: 【警告】广告模板【 tm 】缺少必配字段moduleName,或该字段格式非法",
        "KVSDK/trimAd/KVAdvTemplate: 【警告】广告模板【 ta 】缺少必配字段args,或该字段格式非法",
        "KVSDK/Base/trimAd/KVAdvManager: 没有该广告模块 Nope",
        "KVSDK/trimAd/KVAdvTemplate: 【警告】广告模板【 tu:x】创建广告实例对象错误",
    };
    for (const std::string& w : warnings)
        EXPECT_TRUE(logged(w)) << w;
    auto& m = KVAdvManager::Instance();
    // Faulty templates stay in the cache with initSuccess false, so a request that reaches one can
    // say which template is broken.
    EXPECT_EQ(m.advTemplateCache.size(), 5u);
    EXPECT_FALSE(m.advTemplateCache["tm"]->initSuccess);
    // An unknown module does not make the template fail. It counts as built but has no objects,
    // which leads to a different path on opening than tm takes.
    EXPECT_TRUE(m.advTemplateCache["tu"]->initSuccess);
    EXPECT_TRUE(m.advTemplateCache["tu"]->advObjectArray.empty());
    // Skipped elements still take their place for weights.
    EXPECT_EQ(m.advTemplateCache["tn"]->args, Texts{"v2"});
    // The number 7 is dropped from args but uses up weight 5, so v2 keeps its own weight of 100.
    // Closing the gap first would give v2 the wrong weight.
    EXPECT_EQ(m.advTemplateCache["tn"]->argWeights, std::vector<int32_t>{100});
    // By position v2 belongs to the second load type, the text "2". That is not an integer, so the
    // default 0 stands.
    EXPECT_EQ(m.advTemplateCache["tn"]->loadTypes, std::vector<int32_t>{0});
    EXPECT_EQ(m.advSlotCache["s3"]->schemes.size(), 1u);
    // Sub ids may be texts or numbers, and 9 becomes "9". The value true is neither and is left
    // out.
    EXPECT_EQ(m.advSlotCache["s6"]->subAids, (Texts{"sub6", "9"}));
    EXPECT_EQ(m.advSlotCache["9"], m.advSlotCache["s6"]);

    struct Case {
        const char* advId;
        Texts messages;
    };
    // A slot that was not built stops the request at the slot. With s4 the slot and scheme work,
    // so the template's error comes first and the scheme's follows.
    const std::vector<Case> cases = {
        {"s1", {"该广告位【s1】未初始化成功，请检查配置"}},
        {"s2", {"该广告位【s2】未初始化成功，请检查配置"}},
        {"s3", {"该策略 所有模板都不可用"}},
        {"s4", {"该模板【tm】未初始化成功，请检查配置", "该策略 所有模板都不可用"}},
    };
    for (const Case& c : cases) {
        results.clear();
        open(c.advId);
        ASSERT_EQ(results.size(), 1u) << c.advId;
        EXPECT_EQ(messages(results[0]), c.messages) << c.advId;
    }
    // A template without objects hands over to the next one.
    results.clear();
    open("s5");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "v1").plays, 1);
    // Both s5 and sub6 lead to the object v1, so it has to be closed here or the next open would
    // be refused as already playing.
    KVAdvManager::closeAdv("s5", false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(state(results[0]), 2);
    // The sub ad id opens the same slot.
    open("sub6");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "v1").plays, 2);
}

TEST_F(AdTree, TheFirstTemplateIsTriedFirstAndTheNextOnlyAfterItFails) {
    Json templates = {{"a", tpl("FakeVideoObject", {"va"})}, {"b", tpl("FakeVideoObject", {"vb"})}};
    // Because va fails as soon as it shows, a request that starts with template a must end at vb.
    // The two play counts then show both that a was tried and that b took over.
    FakeAds::script("FakeVideoObject", "va", {.play = {{Ev::showFail, 0}}});
    Json slots = {{"plain", slot({"a", "b"})},
                  {"heavy", {{"schemes", Json::array({{{"tids", {"a", "b"}}, {"tidWeights", {150, 50}}}})},
                             {"subAids", Json::array()}}},
                  {"zero", {{"schemes", Json::array({{{"tids", {"a", "b"}}, {"tidWeights", {0, 0}}}})},
                            {"subAids", Json::array()}}}};
    startWith(showList(templates, slots));
    // The slot's draw, then the scheme's: the last 100 of a weight over 100 still takes a first.
    scriptDraws({0, 199, 0, 0, 0});
    open("heavy");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "va").plays, 1);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "vb").plays, 1);
    // Frees vb before the next request, which needs the same object.
    KVAdvManager::closeAdv("heavy", false);
    // A fresh list of numbers makes the next request independent of how many the previous one used
    // up.
    scriptDraws({0, 0, 0, 0, 0});
    open("plain");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "va").plays, 2);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "vb").plays, 2);
    KVAdvManager::closeAdv("plain", false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(state(results[1]), 2);
    open("zero");
    ASSERT_EQ(results.size(), 3u);
    // With zero weights the scheme draws no template, so there is just the scheme's own error and
    // no template error before it. A slot treats zero weights differently and takes its first
    // scheme.
    EXPECT_EQ(messages(results[2]), Texts{"该策略 所有模板都不可用"});
}

TEST_F(AdTree, ASlotWithoutSchemeWeightsUsesItsFirstScheme) {
    Json templates = {{"a", tpl("FakeVideoObject", {"va"})}, {"b", tpl("FakeVideoObject", {"vb"})}};
    // Both weights are zero, so there is nothing to draw from and the slot falls back to index 0,
    // the scheme with template a.
    Json schemes = Json::array({{{"tids", {"a"}}, {"weight", 0}}, {{"tids", {"b"}}, {"weight", 0}}});
    startWith(showList(templates, {{"s", {{"schemes", schemes}, {"subAids", Json::array()}}}}));
    open("s");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "va").plays, 1);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "vb").plays, 0);
}

TEST_F(AdTree, AFalseSchemeExpressionEndsTheRequestAndAFalseTemplateOneFallsBack) {
    // The expression is false whatever the counters hold, because the 3 is a plain number and
    // operands must be counter keys.
    Json templates = {{"a", tpl("FakeVideoObject", {"va"}, {{"exp", "k1<3"}})}, {"b", tpl("FakeVideoObject", {"vb"})}};
    Json guarded = {{"schemes", Json::array({{{"tids", {"a"}}, {"exp", "k1<3"}}, {{"tids", {"b"}}}})},
                    {"subAids", Json::array()}};
    startWith(showList(templates, {{"guarded", guarded}, {"open", slot({"a", "b"})}}));
    // The single scripted 0 makes the slot choose its first scheme, the guarded one.
    scriptDraws({0});
    open("guarded");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(messages(results[0]), Texts{"该策略 calcExp false exp:k1<3"});
    // The second scheme has no guard and could have played vb, but a scheme is chosen once per
    // request and a refusal there does not move on to another.
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "vb").plays, 0);
    // The scripted list held a single number, and this request needs further draws. The seed does
    // not affect the outcome: if a comes first its guard fails and b follows, and if b comes first
    // it plays.
    engine().setRandom(std::make_unique<plat::Random>(7));
    open("open");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "vb").plays, 1);
    KVAdvManager::closeAdv("open", false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(state(results[1]), 2);
}

TEST_F(AdTree, TheCoolDownCountsFromEveryAcceptedRequest) {
    // An object that is not configured fails the request at once, so the id does not stay busy and
    // hide the cool-down. The failed request still starts the cool-down.
    FakeAds::script("FakeVideoObject", "v1", {.configured = false});
    Json templates = {{"t", tpl("FakeVideoObject", {"v1"})}};
    Json slots = {{"cd", slot({"t"}, {{"rcd", 5000}}, {"sibling"})},
                  {"text", slot({"t"}, {{"rcd", "5000"}})},
                  {"fraction", slot({"t"}, {{"rcd", 5000.5}})}};
    startWith(showList(templates, slots));
    open("cd");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(messages(results[0]).front(), "该广告对象未初始化好");
    clock().advanceTicks(3 * plat::kTicksPerSecond);
    // Three of the five seconds have passed. The sub id shares the slot and therefore its
    // cool-down, though the message names the id that was asked for.
    open("sibling");
    EXPECT_EQ(messages(results[1]), Texts{"该广告位【sibling】处在CD中"});
    EXPECT_EQ(results[1]->errList[0].desc, "KVAdvSlot");
    // Six seconds after the first request the slot is open again. The refused one at three seconds
    // did not restart the cool-down, otherwise only three seconds would have passed.
    clock().advanceTicks(3 * plat::kTicksPerSecond);
    open("cd");
    EXPECT_EQ(messages(results[2]).front(), "该广告对象未初始化好");
    // Values that are not JSON integers take the default 0.
    for (const char* id : {"text", "fraction"}) {
        open(id);
        // The second request comes at the same moment as the first, so any cool-down above zero
        // would refuse it here.
        open(id);
        EXPECT_EQ(messages(results.back()).front(), "该广告对象未初始化好") << id;
    }
}

TEST_F(AdTree, TheRewardRuleFollowsTheTemplateAndTheObjectType) {
    struct Case {
        const char* advId;
        std::vector<FakeAdScript::Step> play;
        bool rewardedBeforeClose;
    };
    Json templates = {{"vs", tpl("FakeVideoObject", {"v1"})},
                      {"vc", tpl("FakeVideoObject", {"v1"}, {{"rewardType", "click"}})},
                      {"is", tpl("FakeInterObject", {"i1"}, {{"rewardType", "show"}})},
                      {"ic", tpl("FakeInterObject", {"i1"}, {{"rewardType", "click"}})}};
    Json slots = {{"vs", slot({"vs"})}, {"vc", slot({"vc"})}, {"is", slot({"is"})}, {"ic", slot({"ic"})}};
    // A video without a rewardType earns nothing from a show or a click, while the click type
    // earns on its click. An interstitial earns on the show or the click according to its
    // template.
    const std::vector<Case> cases = {
        {"vs", {{Ev::show, 0}}, false},
        {"vs", {{Ev::show, 0}, {Ev::click, 0}}, false},
        {"vc", {{Ev::show, 0}, {Ev::click, 0}}, true},
        {"is", {{Ev::show, 0}}, true},
        {"ic", {{Ev::show, 0}}, false},
        {"ic", {{Ev::show, 0}, {Ev::click, 0}}, true},
    };
    startWith(showList(templates, slots));
    for (const Case& c : cases) {
        FakeAds::script("FakeVideoObject", "v1", {.play = c.play});
        FakeAds::script("FakeInterObject", "i1", {.play = c.play});
        results.clear();
        open(c.advId);
        ASSERT_EQ(results.size(), c.rewardedBeforeClose ? 1u : 0u) << c.advId << " " << c.play.size();
        // Besides testing the reward on close, this frees the id and the object, which the next
        // case uses again.
        KVAdvManager::closeAdv(c.advId, true);
        ASSERT_EQ(results.size(), 1u);
        // Only a video closed without skip earns on its close.
        const bool videoOnClose = std::string(c.advId) == "vs";
        // The condition covers both flags together. An interstitial of the click type that was
        // only shown has neither and ends as failed (1), while "vs" earns on the close (2).
        EXPECT_EQ(state(results[0]), c.rewardedBeforeClose || videoOnClose ? 2 : 1) << c.advId;
    }
}

TEST_F(AdTree, ASubAdIdOfTwoSlotsBelongsToTheLaterOne) {
    Json templates = {{"t", tpl("FakeVideoObject", {"v1"})}};
    // The names sort in the order they are written, so "second" is the later slot both by position
    // and by name.
    startWith(showList(templates, {{"first", slot({"t"}, Json::object(), {"shared"})},
                                   {"second", slot({"t"}, Json::object(), {"shared"})}}));
    auto& m = KVAdvManager::Instance();
    // The later slot overwrites the entry of the shared id. The earlier slot stays reachable under
    // its own id.
    EXPECT_EQ(m.advSlotCache["shared"], m.advSlotCache["second"]);
    EXPECT_NE(m.advSlotCache["shared"], m.advSlotCache["first"]);
}

} // namespace
