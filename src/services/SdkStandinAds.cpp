#include "services/SdkStandinAds.h"

#include "core/db.h"
#include "services/SdkStandin.h"

std::string SdkStandinAds::advTypeOf(const std::string& advId, const std::string& advName) {
    if (!advName.empty())
        if (const auto* row = db::get_adv_db_map().get(advName)) return row->advType;
    // Also reached when the name has no row; the first row with this id wins.
    if (!advId.empty())
        for (const auto& e : db::get_adv_db_map())
            if (e.value.advId == advId) return e.value.advType;
    return {};
}

void SdkStandinAds::installResolver() {
    if (SdkStandin* s = SdkStandin::current()) s->setAdvTypeResolver(advTypeOf);
}
