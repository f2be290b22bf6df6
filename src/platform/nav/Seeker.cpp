/*
 * Finds the cheapest route between two points on a GridGraph. findPath() moves both ends to
 * walkable cells, runs A* over cell indices with per-cell arrays for cost, parent and closed
 * state, then walks the parents back to build the cells and world points. Seeker chooses the
 * graph, keeps the last result and passes it to the callback.
 */
#include "platform/nav/Seeker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace plat::nav {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

struct Open {
    double f, h;
    int index;
    // std::priority_queue keeps the largest on top: "greater" means "comes later".
    bool operator<(const Open& o) const {
        if (f != o.f) return f > o.f;
        if (h != o.h) return h > o.h;
        return index > o.index;
    }
};

// Straight neighbours first, then diagonals (each needs its two straight neighbours).
const Vec2i kSteps[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

} // namespace

float Path::length() const {
    float sum = 0;
    for (size_t i = 1; i < vectorPath.size(); ++i)
        sum += Vec2::distance(vectorPath[i - 1], vectorPath[i]);
    return sum;
}

// The smaller difference is covered by diagonal steps, the rest by straight ones: dx 3 and dy 1
// give 4 - 0.586 = 3.414, two straight steps and one diagonal. It never exceeds the real cost,
// which A* needs to find the cheapest path.
double octile(Vec2i a, Vec2i b) {
    double dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    return dx + dy + (kSqrt2 - 2) * std::min(dx, dy);
}

Path findPath(const GridGraph& graph, Vec2 start, Vec2 end) {
    Path path;
    std::optional<Vec2i> from = graph.nearestWalkable(start);
    std::optional<Vec2i> to = graph.nearestWalkable(end);
    // A default Path has error set, so the early returns report failure.
    if (!from || !to) return path;

    const int n = graph.cellCount();
    std::vector<double> g(static_cast<size_t>(n), std::numeric_limits<double>::infinity());
    std::vector<int> parent(static_cast<size_t>(n), -1);
    std::vector<char> closed(static_cast<size_t>(n), 0);
    std::priority_queue<Open> open;

    const int s = graph.index(*from), goal = graph.index(*to);
    g[static_cast<size_t>(s)] = 0;
    open.push({octile(*from, *to), octile(*from, *to), s});
    bool found = false;
    while (!open.empty()) {
        Open cur = open.top();
        open.pop();
        // A cheaper route pushes a second entry for the cell instead of changing the old one; the
        // outdated entry is dropped here.
        if (closed[static_cast<size_t>(cur.index)]) continue;
        closed[static_cast<size_t>(cur.index)] = 1;
        // Tested when popped, not when pushed, because the cost is final just then.
        if (cur.index == goal) {
            found = true;
            break;
        }
        const Vec2i c = graph.cellAt(cur.index);
        const double gc = g[static_cast<size_t>(cur.index)];
        for (int k = 0; k < 8; ++k) {
            const Vec2i d = kSteps[k];
            const Vec2i nb{c.x + d.x, c.y + d.y};
            if (!graph.walkable(nb)) continue;
            const bool diagonal = d.x != 0 && d.y != 0;
            // From (2, 2), the step to (3, 3) needs (3, 2) and (2, 3) to be walkable.
            if (diagonal && (!graph.walkable({c.x + d.x, c.y}) || !graph.walkable({c.x, c.y + d.y})))
                continue;
            const int ni = graph.index(nb);
            if (closed[static_cast<size_t>(ni)]) continue;
            const double ng = gc + (diagonal ? kSqrt2 : 1.0);
            if (ng < g[static_cast<size_t>(ni)]) {
                g[static_cast<size_t>(ni)] = ng;
                parent[static_cast<size_t>(ni)] = cur.index;
                const double h = octile(nb, *to);
                open.push({ng + h, h, ni});
            }
        }
    }
    if (!found) return path;

    // The start cell's parent stays -1, which ends the walk. The cells come out goal first, hence
    // the reverse.
    for (int i = goal; i != -1; i = parent[static_cast<size_t>(i)])
        path.cells.push_back(graph.cellAt(i));
    std::reverse(path.cells.begin(), path.cells.end());
    path.vectorPath.reserve(path.cells.size() + 1);
    // The route begins at the exact start but ends at the goal cell's centre, not at `end`. With
    // both in one cell it has two points and cost 0.
    path.vectorPath.push_back(start);
    for (Vec2i c : path.cells)
        path.vectorPath.push_back(graph.cellCenter(c));
    path.cost = g[static_cast<size_t>(goal)];
    path.error = false;
    return path;
}

void Seeker::startPath(Vec2 start, Vec2 end, const Callback& done) {
    if (GridGraph* g = graph())
        last_ = findPath(*g, start, end);
    else
        last_ = Path{};
    // The callback gets a reference to last_, which the next search overwrites, so a caller that
    // keeps the path must copy it.
    if (done) done(last_);
}

} // namespace plat::nav
