// The bullet class ids of the area, orbit and black-hole kinds.
#pragma once

#include <vector>

inline const std::vector<int>& areaBulletClassIds() {
    static const std::vector<int> ids = {5, 18, 16, 4, 15, 13, 14};
    return ids;
}
