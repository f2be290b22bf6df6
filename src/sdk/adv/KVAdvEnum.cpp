/*
 * Turns enumeration values into text, mostly through tables indexed by the value, and looks up the
 * launch cool-down in the configuration. The names in a table sit in value order, so a new or
 * moved member needs the same change there.
 */
#include "sdk/adv/KVAdvEnum.h"

#include "sdk/KVConfig.h"

namespace KVSDK {

namespace {

// The range test comes first because a value cast from a plain number may be negative or too
// large: AdvType value 5 gives "banner", 11 gives an empty string.
template <std::size_t N> std::string pick(const std::array<const char*, N>& names, int32_t v) {
    if (v < 0 || static_cast<std::size_t>(v) >= N) return "";
    return names[static_cast<std::size_t>(v)];
}

} // namespace

std::string KVAdvEnum::name(AdvType v) {
    static constexpr std::array<const char*, 11> n{"all",    "splash", "inter", "video",  "intervideo", "banner",
                                                   "custom", "embed",  "url",   "paster", "icon"};
    return pick(n, static_cast<int32_t>(v));
}

std::string KVAdvEnum::name(RewardType v) {
    static constexpr std::array<const char*, 3> n{"show", "click", "CloseNotSkip"};
    return pick(n, static_cast<int32_t>(v));
}

std::string KVAdvEnum::name(CountExp v) {
    static constexpr std::array<const char*, 5> n{"rc", "sc", "cc", "fc", "mcc"};
    return pick(n, static_cast<int32_t>(v));
}

std::string KVAdvEnum::name(CdExp v) {
    static constexpr std::array<const char*, 3> n{"rcd", "scd", "ecd"};
    return pick(n, static_cast<int32_t>(v));
}

std::string KVAdvEnum::name(DateExp v) {
    static constexpr std::array<const char*, 5> n{"t", "d", "w", "m", "y"};
    return pick(n, static_cast<int32_t>(v));
}

// These values are bits starting at 1, so they do not fit a table indexed from 0; the combined
// value 3 matches no case and gives an empty string.
std::string KVAdvEnum::name(LoadType v) {
    switch (v) {
    case LoadType::ordinary: return "ordinary";
    case LoadType::preload: return "preload";
    }
    return "";
}

std::string KVAdvEnum::name(StatisType v) {
    static constexpr std::array<const char*, 12> n{
        "totalAdvRequest", "branchAdvRequest", "success",       "failed",        "clicked", "playStart",
        "playCompletion",  "loadAdvRequest",   "loadAdvSuccess", "loadAdvFailed", "close",   "hide"};
    return pick(n, static_cast<int32_t>(v));
}

int32_t KVAdvEnum::getLaunchCd(AdvType advType) {
    const char* key = nullptr;
    switch (advType) {
    case AdvType::inter: key = "i_sdk_adv_inter_launch_cd"; break;
    case AdvType::video: key = "i_sdk_adv_video_launch_cd"; break;
    case AdvType::banner: key = "i_sdk_adv_banner_launch_cd"; break;
    case AdvType::embed: key = "i_sdk_adv_embed_launch_cd"; break;
    case AdvType::url: key = "i_sdk_adv_url_launch_cd"; break;
    case AdvType::paster: key = "i_sdk_adv_paster_launch_cd"; break;
    // Leaves before the lookup, so key is not null when it is used.
    default: return 0;
    }
    return KVConfig::getIntValue(key, 0);
}

} // namespace KVSDK
