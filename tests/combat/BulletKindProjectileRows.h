// The bullet class ids the projectile kinds fill in the director's bullet factory.
#pragma once

#include <vector>

inline const std::vector<int>& projectileBulletClassIds() {
    static const std::vector<int> ids{1, 2, 6, 7, 8, 9, 10, 12};
    return ids;
}
