// Path search on a GridGraph: synchronous A*, 8-connected, no corner cutting, and the Seeker
// component that runs it for an object.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/GridGraph.h"
#include "platform/scene/Component.h"

namespace plat::nav {

struct Path {
    bool error = true;            // no path between the two points
    std::vector<Vec2i> cells;     // start cell .. end cell
    std::vector<Vec2> vectorPath; // the start point, then the centre of every cell
    double cost = 0;              // in steps: 1 straight, sqrt(2) diagonal
    float length() const;         // of vectorPath, in world units
};

// Octile distance between cells (the search's heuristic).
double octile(Vec2i a, Vec2i b);

// A* from the cell of `start` to the cell of `end`; either end off the walkable cells moves to the
// nearest walkable one. A diagonal step needs both cells beside it walkable. Ties between equal
// costs go to the node nearer the goal, then to the lower cell index, so results are repeatable.
Path findPath(const GridGraph& graph, Vec2 start, Vec2 end);

class Seeker : public Component {
  public:
    using Callback = std::function<void(const Path&)>;

    // The graph to search; without one the active graph is used.
    void setGraph(std::shared_ptr<GridGraph> graph) { graph_ = std::move(graph); }
    GridGraph* graph() const { return graph_ ? graph_.get() : GridGraph::active(); }

    // Searches at once: `done` runs before this returns (with an error path when there is no graph).
    void startPath(Vec2 start, Vec2 end, const Callback& done);
    const Path& lastPath() const { return last_; }
    bool isDone() const { return true; }

  private:
    std::shared_ptr<GridGraph> graph_;
    Path last_;
};

} // namespace plat::nav
