/*
 * Holds the table of statistics types against a second, handwritten copy and tries the lookups in
 * both directions. Each case goes from the type to its row, number and fields, then back from the
 * number and, where there is one, the name. The second test feeds values outside the table, which
 * must give an empty text or nullopt.
 */
#include <gtest/gtest.h>

#include "sdk/KVStatisEnum.h"

using KVSDK::KVStatisEnum;
using KVSDK::KVStatisReportType;
using R = KVSDK::KVStatisReportType;

namespace {

struct TypeCase {
    R type;
    const char* number;
    // Empty for a type that has no name; such a type can be found by its number only.
    const char* name;
    std::vector<int32_t> positions;
    const char* letters;
};

// Turns the field list into a short text by reading each field's value as a character, so a whole
// row can be compared and printed at once.
std::string lettersOf(const KVSDK::KVStatisTypeRow& row) {
    std::string s;
    for (auto f : row.sdkFields)
        s += static_cast<char>(f);
    return s;
}

TEST(SdkStatisEnum, EveryTypeHasItsNumberNamePositionsAndFields) {
    // Positions and letters go in pairs: payInfo has five of each, levelComplete seven. startGame
    // is the exception, with 16 positions and no letters; its fields are in a list of their own,
    // whose size is checked at the end.
    const std::vector<TypeCase> cases = {
        {R::startGame, "1", "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, ""},
        {R::payInfo, "2", "payInfo", {0, 1, 2, 7, 8}, "TUEVS"},
        {R::advInfo, "3", "advInfo", {0, 1, 2, 7, 8}, "TUEVS"},
        {R::tesselRequest, "4", "tesselRequest", {0, 1, 2, 5, 6}, "TUEVS"},
        {R::coinChange, "5", "coinChange", {0, 1, 2, 7, 8, 9}, "TUEVSC"},
        {R::onlineTime, "6", "", {0, 1, 2, 5, 6}, "TUEVS"},
        {R::commonEvent, "7", "commonEvent", {0, 1, 2, 6, 7, 8}, "TUEVSC"},
        {R::levelStart, "8", "levelStart", {0, 1, 2, 5, 6, 7}, "TUEVSC"},
        {R::levelComplete, "9", "levelComplete", {0, 1, 2, 11, 12, 13, 14}, "TUEDVSC"},
        {R::itemBuy, "10", "itemBuy", {0, 1, 2, 6, 7, 8}, "TUEVSC"},
        {R::buyAction, "11", "buyAction", {0, 1, 2, 6, 7, 8}, "TUEVSC"},
        {R::videoPointEvent, "12", "videoPointEvent", {0, 1, 2, 5, 6, 7}, "TUEVSC"},
    };
    // A row added to the table without a case here fails at once, so new types cannot go
    // unchecked.
    ASSERT_EQ(KVStatisEnum::rows().size(), cases.size());
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.number);
        const auto* row = KVStatisEnum::row(c.type);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(KVStatisEnum::GetStringFromStatisReportType(c.type), c.number);
        EXPECT_EQ(std::string(row->name), c.name);
        EXPECT_EQ(row->sdkPositions, c.positions);
        EXPECT_EQ(lettersOf(*row), c.letters);
        EXPECT_EQ(KVStatisEnum::typeFromNumber(c.number), c.type);
        // startGame and onlineTime have no name, and looking up an empty text finds nothing, so
        // the way back is skipped for them.
        if (*c.name) {
            EXPECT_EQ(KVStatisEnum::typeFromName(c.name), c.type);
        }
    }
    EXPECT_EQ(KVStatisEnum::startGameFields().size(), 16u);
}

TEST(SdkStatisEnum, TextsOutsideTheTablesFindNothing) {
    // The value of a type and its number text are different scales: value 12 has no row, although
    // "12" is the number of videoPointEvent.
    EXPECT_EQ(KVStatisEnum::GetStringFromStatisReportType(static_cast<R>(12)), "");
    EXPECT_EQ(KVStatisEnum::GetStringFromStatisReportType(static_cast<R>(-1)), "");
    // Numbers are matched as whole texts and not parsed, so "01" and " 1" do not find type 1.
    for (const char* n : {"0", "13", "", "01", " 1", "x"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(KVStatisEnum::typeFromNumber(n), std::nullopt);
    }
    // The first two are real types without a name, and the empty text must not match their empty
    // names. "levelstart" shows that case matters.
    for (const char* n : {"startGame", "onlineTime", "", "levelstart", "gameStart"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(KVStatisEnum::typeFromName(n), std::nullopt);
    }
}

} // namespace
