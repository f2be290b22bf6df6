// The weapon class ids the volley kinds fill; each has a row in the WeaponKinds tests.
#pragma once

#include <vector>

namespace nwtest {

inline const std::vector<int>& volleyWeaponClassIds() {
    static const std::vector<int> ids = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 18};
    return ids;
}

} // namespace nwtest
