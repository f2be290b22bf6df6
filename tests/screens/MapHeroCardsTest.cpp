// The map and hero cards: bonus values and their texts, the super-mode toggle, locked maps, the
// tower-defence start, the hero card's three states, buying, starting, the advert trial, and cards
// given ids that no row has.
#include "SelectHarness.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "progression/mItem.h"
#include "progression/mgrRole.h"

using namespace selecttest;

namespace {

// Puts map and hero cards through clicks inside their opened panels and checks what each card
// shows, what it writes to GameManager and whether a run starts. A test opens a level or hero
// panel, picks a card by id, clicks it or calls its handler, then reads the recorded tips, coins
// and static game state. The set-up adds a coin row and two texts to the shared tables on top of
// the base fixture, and the tear-down puts back the copies taken before.
class MapHeroCards : public SelectTest {
  protected:
    void SetUp() override {
        SelectTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so the failure has to be
        // checked again here before the tables are touched.
        if (HasFatalFailure()) return;
        // Both copies are taken before the rows below are set; taken later, they would carry the
        // test rows into the next test.
        savedItems = db::get_item_db_map();
        savedLang = db::get_language_db_map();
        // The coin row and the not-enough text the purchase tip reads.
        db_d::item_db coin;
        coin.id = ITEM_ID::COIN;
        // The item's name is the id of a language row, not a text to show; the row "8043" set
        // below holds the words.
        coin.name = "8043";
        coin.type = 1;
        db::get_item_db_map().set(coin.id, coin);
        db_d::language_db name;
        name.id = "8043";
        name.chinese = "金币";
        name.english = "Coins";
        db::get_language_db_map().set(name.id, name);
        db_d::language_db lack;
        lack.id = "47";
        lack.chinese = "{0}不足";
        lack.english = "Not enough {0}";
        // The {0} takes the item's name, so in English the tip for coins reads "Not enough Coins".
        db::get_language_db_map().set(lack.id, lack);
    }
    void TearDown() override {
        // The base tear-down runs while the added rows are still in place; the tables are restored
        // only after it.
        SelectTest::TearDown();
        db::get_item_db_map() = savedItems;
        db::get_language_db_map() = savedLang;
    }
    static void setCoins(int n) { mItem::Inst->setItem(ITEM_ID::COIN, n); }
    static int coins() { return mItem::Inst->getItemAmount(ITEM_ID::COIN); }
    db_d::item_db_map savedItems;
    db_d::language_db_map savedLang;
};

TEST_F(MapHeroCards, BonusValueAndTextTable) {
    struct Case {
        std::vector<float> values;
        bool isSuper;
        float value;
        const char* text;
    };
    // A normal map reads the first entry and super mode the second. With {0.3} in super mode there
    // is no second entry, so the value is 0 and the text "-". An entry that is present but 0 gives
    // the same "-".
    const Case cases[] = {
        {{0.25f, 0.5f}, false, 0.25f, "Coins 25%"},
        {{0.25f, 0.5f}, true, 0.5f, "Coins 50%"},
        {{0.3f}, false, 0.3f, "Coins 30%"},
        {{0.3f}, true, 0, "-"},
        {{0}, false, 0, "-"},
        {{}, false, 0, "-"},
    };
    // One field serves all rows, so a "-" row also proves that the fill replaces the previous
    // text, such as "Coins 30%".
    auto text = std::make_shared<plat::ui::TextField>();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values) + (c.isSuper ? " super" : " normal"));
        EXPECT_FLOAT_EQ(CustomMapItem::getValue(c.values, c.isSuper), c.value);
        CustomMapItem::fillValueStr(text.get(), "Coins {0}", c.values, c.isSuper);
        EXPECT_EQ(text->text(), c.text);
    }
}

TEST_F(MapHeroCards, TheToggleSetsTheLinesAndTheRunMultipliers) {
    listOnly();
    auto p = openLevels(0);
    auto card = mapCard(p->listMap.get(), "8000"); // coin [0.25, 0.5], speed [0.3], health [0]
    ASSERT_NE(card, nullptr);
    const std::string coinFmt = mgrLanguage::get(CustomMapItem::LANG_COIN);
    EXPECT_EQ(card->textMapSuperInfo1->text(), plat::Fmt::format(coinFmt, "25%"));
    EXPECT_EQ(card->textMapSuperInfo3->text(), "-");
    struct Case {
        bool super;
        float coin, speed, hp;
        const char* coinText;
    };
    // A run multiplier is 1 plus the bonus: coin 0.25 gives 1.25, and 0.5 in super mode gives 1.5.
    // Speed has one entry, so it falls from 1.3 to 1 in super mode, and health stays at 1 in both
    // passes.
    for (Case c : {Case{false, 1.25f, 1.3f, 1, "25%"}, Case{true, 1.5f, 1, 1, "50%"}}) {
        SCOPED_TRACE(c.super);
        // Both passes use the same card, so the single click in the second pass takes it from
        // normal to super.
        if (c.super) click(*card->buttonSuperMode);
        bf().frames(1);
        EXPECT_EQ(card->buttonSuperMode->selected(), c.super);
        EXPECT_EQ(card->textMapSuperInfo1->text(), plat::Fmt::format(coinFmt, c.coinText));
        EXPECT_EQ(card->textMapSuperInfo2->text(), c.super ? "-" : plat::Fmt::format(mgrLanguage::get("542"), "30%"));
        click(*card->buttonStart);
        EXPECT_EQ(GameManager::mapId(), "8000");
        EXPECT_EQ(GameManager::isSuper, c.super);
        EXPECT_FLOAT_EQ(GameManager::coinAdd, c.coin);
        EXPECT_FLOAT_EQ(GameManager::moveSpeedAdd, c.speed);
        EXPECT_FLOAT_EQ(GameManager::monHpAdd, c.hp);
        // A normal map opens the hero choice; no run starts yet.
        ASSERT_TRUE(bf().framesUntil([] { return Director::isOpening<Panel_juesexuanze>(); }, 120));
        EXPECT_EQ(GameManager::Inst, nullptr);
        // The hero choice is closed and given frames to go, so the second pass waits for a panel
        // that its own click opened.
        Director::closePanel<Panel_juesexuanze>();
        bf().frames(30);
    }
}

TEST_F(MapHeroCards, ARefusedSuperToggleSwitchesItselfOff) {
    listOnly();
    auto p = openLevels(0);
    auto card = mapCard(p->listMap.get(), kClosedSuper);
    ASSERT_NE(card, nullptr);
    // The normal line is kept from before the click, since a refused toggle must leave the shown
    // bonus as it was.
    const std::string normalLine = card->textMapSuperInfo1->text();
    click(*card->buttonSuperMode);
    bf().frames(1);
    EXPECT_FALSE(card->buttonSuperMode->selected());
    EXPECT_EQ(card->textMapSuperInfo1->text(), normalLine);
    EXPECT_EQ(tips.size(), 1u) << "the map manager's tip";
}

TEST_F(MapHeroCards, ALockedMapOnlyNamesTheFirstQuestThatUnlocksIt) {
    listOnly();
    auto p = openLevels(0);
    auto card = mapCard(p->listMap.get(), kLockedMap);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->buttonStart->visible());
    EXPECT_TRUE(card->textMapUnlockInfo->visible());
    // The start button is hidden, so the handler is called directly: it has to refuse by itself,
    // not rely on the button being out of reach.
    card->on_click_buttonStart();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0], plat::Fmt::format(mgrLanguage::get(CustomMapItem::LANG_LOCKED), mgrLanguage::get("8040")));
    EXPECT_EQ(card->textMapUnlockInfo->text(), tips[0]);
    // The refusal comes before anything is stored, so no map id is left selected.
    EXPECT_EQ(GameManager::mapId(), "");
    EXPECT_FALSE(Director::isOpening<Panel_juesexuanze>());
    // Unlocked, it starts like the others.
    mgrRole::unlockMap(kLockedMap);
    // The card is filled again after the unlock, so its button and lock text are set from the new
    // state.
    card->setData(kLockedMap);
    EXPECT_TRUE(card->buttonStart->visible());
    EXPECT_FALSE(card->textMapUnlockInfo->visible());
}

TEST_F(MapHeroCards, ATowerDefenceMapStartsAtOnceWithHero300) {
    listOnly({nwtest::kTaFangMap});
    auto p = openLevels(1);
    auto card = mapCard(p->listMap.get(), nwtest::kTaFangMap);
    ASSERT_NE(card, nullptr);
    click(*card->buttonStart);
    EXPECT_EQ(GameManager::heroId, CustomMapItem::TOWER_HERO);
    EXPECT_TRUE(GameManager::isTaFangMode);
    // The game object and the loading panel are expected before any wait for the start. A normal
    // map would still have no game object here and would open the hero choice instead.
    EXPECT_NE(GameManager::Inst, nullptr);
    EXPECT_TRUE(Director::isOpening<PanelLoading>());
    ASSERT_TRUE(framesUntilStarted());
    EXPECT_FALSE(Director::isOpening<Panel_juesexuanze>());
    EXPECT_TRUE(bf().framesUntil([&] { return p->isDisposed(); }, 120));
}

TEST_F(MapHeroCards, HeroCardsShowOwnedPricedAndTrialStates) {
    struct Case {
        bool trialOffered;
        const char* hero;
        bool price, start, trial;
        const char* title;
        const char* priceText;
    };
    // An owned hero has only the start button, and an unowned one has a price with the same button
    // titled as buy. An offered trial replaces both, so the hero priced at 40 shows just the
    // advert button. That row stays last because the offer is not withdrawn between rows.
    const Case cases[] = {
        {false, nwtest::kBattleHero, false, true, false, CustomRoleItem::LANG_START, ""},
        {false, kPricedHero, true, true, false, CustomRoleItem::LANG_BUY, "50"},
        {false, kTrialHero, true, true, false, CustomRoleItem::LANG_BUY, "40"},
        {true, kTrialHero, false, false, true, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hero) + (c.trialOffered ? " with trial" : ""));
        if (c.trialOffered) offer(CustomRoleItem::AD_TRY_ROLE, "video");
        auto h = openHeroes(nwtest::kBattleMap);
        auto card = heroCard(h->listRole.get(), c.hero);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->groupPrice->visible(), c.price);
        EXPECT_EQ(card->buttonStart->visible(), c.start);
        EXPECT_EQ(card->buttonAdGet->visible(), c.trial);
        if (c.title) {
            EXPECT_EQ(card->buttonStart->title(), mgrLanguage::get(c.title));
        }
        if (c.price) {
            EXPECT_EQ(card->textPrice->text(), c.priceText);
        }
        EXPECT_EQ(card->groupSuper->visible(), card->roleDb->bSuper);
        // Each row opens its own panel, so this one is closed before the next card is looked up.
        h->close(true);
        bf().frames(1);
    }
}

TEST_F(MapHeroCards, APurchaseNeedsTheCoinsAndTheNextTapStartsTheRun) {
    auto h = openHeroes(nwtest::kBattleMap);
    auto card = heroCard(h->listRole.get(), kPricedHero);
    ASSERT_NE(card, nullptr);
    // 10 coins do not cover the price of 50, so the click may only show a tip: coins, price and
    // ownership stay unchanged.
    setCoins(10);
    click(*card->buttonStart);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0], plat::Fmt::format(mgrLanguage::get("47"), mgrLanguage::get("8043")));
    EXPECT_EQ(coins(), 10);
    EXPECT_TRUE(card->groupPrice->visible());
    EXPECT_FALSE(mgrRole::isRoleGetted(kPricedHero));

    setCoins(120);
    click(*card->buttonStart);
    // 120 coins less the price of 50 leave 70.
    EXPECT_EQ(coins(), 70);
    EXPECT_TRUE(mgrRole::isRoleGetted(kPricedHero));
    EXPECT_FALSE(card->groupPrice->visible());
    EXPECT_EQ(card->buttonStart->title(), mgrLanguage::get(CustomRoleItem::LANG_START));
    // The refused purchase left its own tip at the front of the list, so the newest one is read.
    EXPECT_EQ(tips.back(), mgrLanguage::get(CustomRoleItem::LANG_BOUGHT));
    bf().frames(5);
    EXPECT_EQ(GameManager::Inst, nullptr) << "buying does not start the run";

    // This is the same button as before; the hero is now owned, so the click starts the run
    // instead of buying.
    click(*card->buttonStart);
    EXPECT_EQ(GameManager::heroId, kPricedHero);
    ASSERT_TRUE(framesUntilStarted());
    EXPECT_TRUE(bf().framesUntil([&] { return h->isDisposed(); }, 120));
}

TEST_F(MapHeroCards, ATrialStartsOnceForItsOwnHero) {
    offer(CustomRoleItem::AD_TRY_ROLE, "video");
    auto h = openHeroes(nwtest::kBattleMap);
    auto card = heroCard(h->listRole.get(), kTrialHero);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->buttonAdGet->visible());
    // Earlier statistics are dropped so that the count at the end covers this trial alone.
    bf().clearStatistics();
    click(*card->buttonAdGet);
    // A result for a hero without a card here is nobody's.
    answer(CustomRoleItem::AD_TRY_ROLE, kBarredHero, 1);
    EXPECT_EQ(GameManager::Inst, nullptr);
    // The stand-in's own answer to the request is this card's.
    ASSERT_TRUE(framesUntilStarted());
    EXPECT_EQ(GameManager::heroId, kTrialHero);
    // The card has let go of its row by the time the run has started, and the repeated answer
    // below arrives in that state.
    EXPECT_EQ(card->roleDb, nullptr);
    // The same result again starts nothing more.
    answer(CustomRoleItem::AD_TRY_ROLE, kTrialHero, 1);
    // The frames give a second start time to show up before the starts are counted.
    bf().frames(120);
    EXPECT_EQ(gameStarts, 1);
    size_t sent = 0;
    // An entry counts when it holds both the trial event and the hero id, at whatever position.
    for (const auto& s : bf().statistics())
        if (std::find(s.begin(), s.end(), CustomRoleItem::STATIS_TRY_ROLE) != s.end() &&
            std::find(s.begin(), s.end(), kTrialHero) != s.end())
            ++sent;
    EXPECT_EQ(sent, 1u);
}

TEST_F(MapHeroCards, CardsWithUnknownIdsLogAndStayInert) {
    listOnly();
    auto p = openLevels(0);
    auto map = cards<CustomMapItem>(p->listMap.get()).at(0);
    map->setData("no_such_map");
    EXPECT_EQ(errorsWith("CustomMapItem.setData: no map_db row \"no_such_map\""), 1u);
    EXPECT_FALSE(map->buttonStart->visible());
    // The handler is called past the hidden button, with no map row behind the card.
    map->on_click_buttonStart();
    click(*map->buttonSuperMode);
    EXPECT_FALSE(map->buttonSuperMode->selected());

    auto h = openHeroes(nwtest::kBattleMap);
    auto hero = cards<CustomRoleItem>(h->listRole.get()).at(0);
    hero->setData("no_such_role");
    EXPECT_EQ(errorsWith("CustomRoleItem.setData: no role_db row \"no_such_role\""), 1u);
    EXPECT_FALSE(hero->buttonStart->visible());
    EXPECT_FALSE(hero->buttonAdGet->visible());
    hero->on_click_buttonStart();
    hero->on_click_buttonAdGet();
    bf().frames(5);
    EXPECT_EQ(GameManager::Inst, nullptr);
    EXPECT_TRUE(tips.empty());
    // The advert handler must not leave a request waiting for a hero that does not exist.
    EXPECT_TRUE(mgrAdv::pendingRequests.empty());
    // The screens keep working: the map list fills again.
    h->close(true);
    p->close(true);
    p = openLevels(0);
    EXPECT_EQ(mapIds(p->listMap.get()), kNormalMaps);
}

} // namespace
