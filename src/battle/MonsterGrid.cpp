#include "battle/MonsterGrid.h"

#include "battle/BattleRoles.h"
#include "battle/EntityBase.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace {
// Enough cells for a crowd; a wider spread gets larger cells instead of more.
constexpr size_t kMaxCells = size_t{1} << 16;
} // namespace

bool MonsterGrid::current(uint32_t listChanges, size_t listSize) const {
    return built_ && listChanges == listChanges_ && listSize == listSize_ &&
           transformChanges_ == plat::Transform::watchedChanges();
}

size_t MonsterGrid::cellOf(plat::Vec2 p) const {
    const int64_t i = std::clamp<int64_t>(cellCoord(p.x, minX_), 0, cols_ - 1);
    const int64_t j = std::clamp<int64_t>(cellCoord(p.y, minY_), 0, rows_ - 1);
    return static_cast<size_t>(j) * static_cast<size_t>(cols_) + static_cast<size_t>(i);
}

void MonsterGrid::build(const std::vector<IBattleMonster*>& list, uint32_t listChanges) {
    binned_.clear();
    loose_.clear();
    plat::Vec2 lo{0, 0}, hi{0, 0};
    float farthest = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        IBattleMonster* m = list[k];
        if (!m) continue;
        plat::SceneObject* v = m->entity().view();
        if (!v) {
            loose_.push_back(static_cast<uint32_t>(k));
            continue;
        }
        // What the placement is made of: a change to any of them marks the grid stale.
        for (plat::Transform* t = &v->transform(); t; t = t->parent())
            t->watch();
        // As EntityBase::position reads it.
        const plat::Vec2 p = v->transform().position().xy();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            loose_.push_back(static_cast<uint32_t>(k));
            continue;
        }
        if (binned_.empty()) {
            lo = hi = p;
        } else {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y)});
        binned_.push_back({m, static_cast<uint32_t>(k), p});
    }

    minX_ = lo.x;
    minY_ = lo.y;
    cell_ = 1;
    const double w = static_cast<double>(hi.x) - lo.x, h = static_cast<double>(hi.y) - lo.y;
    const auto span = [&](double extent) { return std::floor(extent / cell_) + 1; };
    while (span(w) * span(h) > static_cast<double>(kMaxCells))
        cell_ *= 2;
    cols_ = binned_.empty() ? 0 : static_cast<int>(span(w));
    rows_ = binned_.empty() ? 0 : static_cast<int>(span(h));
    // A few units in the last place of the largest coordinate, and then some.
    slack_ = 0.01f + 1e-5f * farthest;

    const size_t cells = static_cast<size_t>(cols_) * static_cast<size_t>(rows_);
    cellStart_.assign(cells + 1, 0);
    cellOfBinned_.resize(binned_.size());
    for (size_t k = 0; k < binned_.size(); ++k) {
        const size_t c = cellOf(binned_[k].position);
        cellOfBinned_[k] = static_cast<uint32_t>(c);
        ++cellStart_[c + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    // Filled through the starts, which then read as each cell's end; shifted back after.
    entries_.resize(binned_.size());
    for (size_t k = 0; k < binned_.size(); ++k)
        entries_[cellStart_[cellOfBinned_[k]]++] = binned_[k];
    for (size_t c = cells; c > 0; --c)
        cellStart_[c] = cellStart_[c - 1];
    cellStart_[0] = 0;

    listChanges_ = listChanges;
    listSize_ = list.size();
    transformChanges_ = plat::Transform::watchedChanges();
    built_ = true;
}
