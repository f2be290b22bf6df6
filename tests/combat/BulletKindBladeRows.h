// The bullet class ids the blade, beam and pentagram kinds fill.
#pragma once

#include <vector>

inline const std::vector<int>& bladeBulletClassIds() {
    static const std::vector<int> ids{3, 11, 17, 19, 20};
    return ids;
}
