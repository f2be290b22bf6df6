// The statistics record types: their number texts, their posting names and where the SDK's own
// fields sit in a finished record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KVSDK {

enum class KVStatisReportType : int32_t {
    startGame = 0,
    payInfo = 1,
    advInfo = 2,
    tesselRequest = 3,
    coinChange = 4,
    onlineTime = 5,
    commonEvent = 6,
    levelStart = 7,
    levelComplete = 8,
    itemBuy = 9,
    buyAction = 10,
    videoPointEvent = 11,
};

// One letter per SDK field: T time, U uuid, E empty, V version, S SDK version, C channel id,
// D level duration. `startGame` lists its own sixteen fields instead.
enum class KVStatisField : char { T = 'T', U = 'U', E = 'E', V = 'V', S = 'S', C = 'C', D = 'D' };

struct KVStatisTypeRow {
    KVStatisReportType type;
    const char* number;
    const char* name; // "" for types the runtime records itself
    std::vector<int32_t> sdkPositions;
    std::vector<KVStatisField> sdkFields; // empty for startGame
};

// The sixteen SDK fields of `startGame`, in order.
enum class KVStartGameField : int32_t {
    uuid,
    empty1,
    deviceUniqueId,
    empty2,
    gameName,
    tesselGameId,
    empty3,
    channelId,
    version,
    osVersionMessage,
    gameStartText,
    empty4,
    sdkVersion,
    equipmentModel,
    empty5,
    appName,
};

class KVStatisEnum {
  public:
    // All twelve rows, in type order.
    static const std::vector<KVStatisTypeRow>& rows();
    // Null outside the table.
    static const KVStatisTypeRow* row(KVStatisReportType type);
    static const std::vector<KVStartGameField>& startGameFields();

    // "1".."12"; "" outside the table.
    static std::string GetStringFromStatisReportType(KVStatisReportType type);
    // "1".."12" back to the type.
    static std::optional<KVStatisReportType> typeFromNumber(const std::string& number);
    // The posting name back to the type; none for "startGame" and "onlineTime".
    static std::optional<KVStatisReportType> typeFromName(const std::string& name);
};

} // namespace KVSDK
