// The director's monsters binned by position on a square grid, for the nearest searches.
//
// A search rebuilds it when it is stale: the list's change count and the count of changes to
// watched transforms (each binned monster's view and all its ancestors are watched, and a watched
// object's end counts too) tell whether every placement it holds is still what the monster reads.
// Monsters without a view, or at no finite place, are kept aside for every search to read afresh.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

class IBattleMonster;

class MonsterGrid {
  public:
    struct Entry {
        IBattleMonster* monster = nullptr;
        uint32_t index = 0; // its place in the list
        plat::Vec2 position;
    };

    bool current(uint32_t listChanges, size_t listSize) const;
    void build(const std::vector<IBattleMonster*>& list, uint32_t listChanges);
    // List places of the monsters kept aside.
    const std::vector<uint32_t>& loose() const { return loose_; }

    // Visits the binned monsters ring by ring of cells around `center` (which must be finite), the
    // nearest ring first, out to `reach`. After each ring `done(d)` may stop the walk: every monster
    // not visited yet lies at least d from the center.
    template <class Visit, class Done> void rings(plat::Vec2 center, float reach, Visit&& visit, Done&& done) const {
        if (cols_ <= 0 || rows_ <= 0) return;
        const int64_t cx = cellCoord(center.x, minX_), cy = cellCoord(center.y, minY_);
        const int64_t last = static_cast<int64_t>(std::ceil((reach + slack_) / cell_)) + 1;
        auto visitCell = [&](int64_t i, int64_t j) {
            const size_t c = static_cast<size_t>(j) * static_cast<size_t>(cols_) + static_cast<size_t>(i);
            for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k)
                visit(entries_[k]);
        };
        for (int64_t r = 0; r <= last; ++r) {
            const int64_t x0 = cx - r, x1 = cx + r, y0 = cy - r, y1 = cy + r;
            const int64_t jFrom = std::max<int64_t>(y0, 0), jTo = std::min<int64_t>(y1, rows_ - 1);
            const int64_t iFrom = std::max<int64_t>(x0, 0), iTo = std::min<int64_t>(x1, cols_ - 1);
            for (int64_t j = jFrom; j <= jTo; ++j) {
                if (j == y0 || j == y1) {
                    for (int64_t i = iFrom; i <= iTo; ++i)
                        visitCell(i, j);
                } else {
                    if (x0 >= 0 && x0 < cols_) visitCell(x0, j);
                    if (x1 >= 0 && x1 < cols_) visitCell(x1, j);
                }
            }
            if (done(std::max(0.0f, static_cast<float>(r) * cell_ - slack_))) return;
        }
    }

  private:
    // The cell column or row of a coordinate, unclamped (far away points give far away cells).
    int64_t cellCoord(float v, float origin) const {
        const float f = std::floor((v - origin) / cell_);
        constexpr float kFar = 1 << 30;
        return static_cast<int64_t>(std::clamp(f, -kFar, kFar));
    }
    size_t cellOf(plat::Vec2 p) const;

    float cell_ = 1;
    float minX_ = 0, minY_ = 0;
    // What rounding may put between a placement and its cell.
    float slack_ = 0;
    int cols_ = 0, rows_ = 0;
    std::vector<uint32_t> cellStart_; // cols_ * rows_ + 1 offsets into entries_
    std::vector<Entry> entries_;      // by cell
    std::vector<Entry> binned_;       // in list order, while building
    std::vector<uint32_t> cellOfBinned_;
    std::vector<uint32_t> loose_;
    uint64_t transformChanges_ = 0;
    uint32_t listChanges_ = 0;
    size_t listSize_ = 0;
    bool built_ = false;
};
