// The ad engine's enumerations (values as stored and compared), their names as text, and the
// launch cool-down of each ad type.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace KVSDK {

class KVAdvEnum {
  public:
    enum class AdvType : int32_t {
        all = 0,
        splash = 1,
        inter = 2,
        video = 3,
        intervideo = 4,
        banner = 5,
        custom = 6,
        embed = 7,
        url = 8,
        paster = 9,
        icon = 10,
    };
    enum class RewardType : int32_t { show = 0, click = 1, CloseNotSkip = 2 };
    enum class CountExp : int32_t { rc = 0, sc = 1, cc = 2, fc = 3, mcc = 4 };
    enum class CdExp : int32_t { rcd = 0, scd = 1, ecd = 2 };
    enum class DateExp : int32_t { t = 0, d = 1, w = 2, m = 3, y = 4 };
    // A bit set: a class may support both (3).
    enum class LoadType : int32_t { ordinary = 1, preload = 2 };
    enum class StatisType : int32_t {
        totalAdvRequest = 0,
        branchAdvRequest = 1,
        success = 2,
        failed = 3,
        clicked = 4,
        playStart = 5,
        playCompletion = 6,
        loadAdvRequest = 7,
        loadAdvSuccess = 8,
        loadAdvFailed = 9,
        close = 10,
        hide = 11,
    };

    // Every member in value order.
    static constexpr std::array<AdvType, 11> allAdvTypes{
        AdvType::all,    AdvType::splash, AdvType::inter, AdvType::video,  AdvType::intervideo, AdvType::banner,
        AdvType::custom, AdvType::embed,  AdvType::url,   AdvType::paster, AdvType::icon};
    static constexpr std::array<CountExp, 5> allCountExps{CountExp::rc, CountExp::sc, CountExp::cc, CountExp::fc,
                                                          CountExp::mcc};
    static constexpr std::array<DateExp, 5> allDateExps{DateExp::t, DateExp::d, DateExp::w, DateExp::m,
                                                        DateExp::y};

    // The member's name exactly as declared ("" for a value outside the enumeration).
    static std::string name(AdvType v);
    static std::string name(RewardType v);
    static std::string name(CountExp v);
    static std::string name(CdExp v);
    static std::string name(DateExp v);
    static std::string name(LoadType v);
    static std::string name(StatisType v);

    // Milliseconds after the manager's start before an ad of this type may play (0 for types
    // without a key).
    static int32_t getLaunchCd(AdvType advType);
};

} // namespace KVSDK
