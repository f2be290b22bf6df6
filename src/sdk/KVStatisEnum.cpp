/*
 * Holds the fixed table that gives the layout of each statistics record, and the lookups that lead
 * from a type, a number text or a posting name to its row. Apart from startGame, whose field list
 * stands apart, a row pairs its positions and its fields by index. KVStatisManager merges the
 * game's values into the places between. The table is built once and stays constant, so a returned
 * row pointer remains valid.
 */
#include "sdk/KVStatisEnum.h"

namespace KVSDK {

namespace {
using R = KVStatisReportType;
using F = KVStatisField;
} // namespace

const std::vector<KVStatisTypeRow>& KVStatisEnum::rows() {
    // Positions are rising indexes into the finished record. In levelComplete the SDK takes places
    // 0 to 2 and 11 to 14, so the caller must pass eight values for places 3 to 10.
    static const std::vector<KVStatisTypeRow> table = {
        {R::startGame, "1", "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}},
        {R::payInfo, "2", "payInfo", {0, 1, 2, 7, 8}, {F::T, F::U, F::E, F::V, F::S}},
        {R::advInfo, "3", "advInfo", {0, 1, 2, 7, 8}, {F::T, F::U, F::E, F::V, F::S}},
        {R::tesselRequest, "4", "tesselRequest", {0, 1, 2, 5, 6}, {F::T, F::U, F::E, F::V, F::S}},
        {R::coinChange, "5", "coinChange", {0, 1, 2, 7, 8, 9}, {F::T, F::U, F::E, F::V, F::S, F::C}},
        {R::onlineTime, "6", "", {0, 1, 2, 5, 6}, {F::T, F::U, F::E, F::V, F::S}},
        {R::commonEvent, "7", "commonEvent", {0, 1, 2, 6, 7, 8}, {F::T, F::U, F::E, F::V, F::S, F::C}},
        {R::levelStart, "8", "levelStart", {0, 1, 2, 5, 6, 7}, {F::T, F::U, F::E, F::V, F::S, F::C}},
        {R::levelComplete,
         "9",
         "levelComplete",
         {0, 1, 2, 11, 12, 13, 14},
         {F::T, F::U, F::E, F::D, F::V, F::S, F::C}},
        {R::itemBuy, "10", "itemBuy", {0, 1, 2, 6, 7, 8}, {F::T, F::U, F::E, F::V, F::S, F::C}},
        {R::buyAction, "11", "buyAction", {0, 1, 2, 6, 7, 8}, {F::T, F::U, F::E, F::V, F::S, F::C}},
        {R::videoPointEvent,
         "12",
         "videoPointEvent",
         {0, 1, 2, 5, 6, 7},
         {F::T, F::U, F::E, F::V, F::S, F::C}},
    };
    return table;
}

const KVStatisTypeRow* KVStatisEnum::row(KVStatisReportType type) {
    for (const KVStatisTypeRow& r : rows())
        if (r.type == type) return &r;
    return nullptr;
}

const std::vector<KVStartGameField>& KVStatisEnum::startGameFields() {
    using G = KVStartGameField;
    // These fill places 1 to 16 of the startGame record in this order, so the empty entries hold
    // places and can't be dropped.
    static const std::vector<G> fields = {
        G::uuid,       G::empty1,           G::deviceUniqueId, G::empty2,
        G::gameName,   G::tesselGameId,     G::empty3,         G::channelId,
        G::version,    G::osVersionMessage, G::gameStartText,  G::empty4,
        G::sdkVersion, G::equipmentModel,   G::empty5,         G::appName,
    };
    return fields;
}

std::string KVStatisEnum::GetStringFromStatisReportType(KVStatisReportType type) {
    const KVStatisTypeRow* r = row(type);
    return r ? r->number : "";
}

std::optional<KVStatisReportType> KVStatisEnum::typeFromNumber(const std::string& number) {
    for (const KVStatisTypeRow& r : rows())
        if (number == r.number) return r.type;
    return std::nullopt;
}

std::optional<KVStatisReportType> KVStatisEnum::typeFromName(const std::string& name) {
    // startGame and onlineTime have "" as their name, so without this check an empty text would
    // match startGame, the first row.
    if (name.empty()) return std::nullopt;
    for (const KVStatisTypeRow& r : rows())
        if (name == r.name) return r.type;
    return std::nullopt;
}

} // namespace KVSDK
