// The map's own grid A*: a rectangular grid of cells, four or eight neighbours, the diagonal
// heuristic, and an exchange sort of the open list that decides between equal estimates.
// It stands alone (only the header-only engine math), so it can be linked outside the game.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/Math.h"

class AStarNode {
  public:
    AStarNode() = default;
    AStarNode(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    int32_t x = 0;
    int32_t y = 0;
    float f = 0;
    float g = 0;
    float h = 0;
    bool walkable = true;
    AStarNode* parent = nullptr; // the node this one was reached from in the last search
    float costMultiplier = 1;
    plat::Vec3 position; // world position, written by the map

  private:
    friend class AStar;
    // Which search last put this node on a list, and which list: membership without scans.
    uint32_t listStamp_ = 0;
    bool inClosed_ = false;
};

class AStarGrid {
  public:
    AStarGrid(int32_t width, int32_t height);
    AStarGrid(const AStarGrid&) = delete;
    AStarGrid& operator=(const AStarGrid&) = delete;

    // None outside the grid.
    AStarNode* getNode(int32_t x, int32_t y);
    const AStarNode* getNode(int32_t x, int32_t y) const;
    // Ignored outside the grid.
    void setWalkable(int32_t x, int32_t y, bool value);
    // False outside the grid.
    bool isWalkable(int32_t x, int32_t y) const;
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }

    bool setStartNode(int32_t x, int32_t y);
    bool setEndNode(int32_t x, int32_t y);

    // Row by row: y outer, x inner.
    void foreachNode(const std::function<void(AStarNode&)>& callback);

    AStarNode* startNode() const { return _startNode; }
    AStarNode* endNode() const { return _endNode; }
    int32_t width() const { return _width; }
    int32_t height() const { return _height; }

  private:
    AStarNode* _startNode = nullptr;
    AStarNode* _endNode = nullptr;
    std::vector<AStarNode> _nodes; // row y, column x at y * width + x; never resized
    int32_t _height = 0;
    int32_t _width = 0;
};

class AStar {
  public:
    using NodeList = std::vector<AStarNode*>;
    using Heuristic = std::function<float(const AStarNode&)>;

    explicit AStar(AStarGrid* grid = nullptr, bool diagEnabled = false);

    void setGrid(AStarGrid* grid) { _grid = grid; }
    AStarGrid* getGrid() const { return _grid; }

    // False without a grid or with either cell outside it.
    bool searchPath(plat::Vec2i start, plat::Vec2i end);
    // From the grid's start node to its end node; on success `path` holds the way.
    bool search();
    // A path through the via points in order, or none.
    std::optional<NodeList> searchPathWithViaPoints(plat::Vec2i start, plat::Vec2i end,
                                                    const std::vector<plat::Vec2i>& viaPoints);

    // The last path found, start node first.
    const NodeList& path() const { return _path; }
    // The closed nodes, then the open nodes, of the last search.
    NodeList visited() const;

    float manhattan(const AStarNode& node) const;
    float euclidian(const AStarNode& node) const;
    float diagonal(const AStarNode& node) const;

  private:
    void buildPath();
    bool isOpen(const AStarNode& n) const { return n.listStamp_ == _stamp && !n.inClosed_; }
    bool isClosed(const AStarNode& n) const { return n.listStamp_ == _stamp && n.inClosed_; }
    void sortOpen();

    NodeList _open;
    NodeList _closed;
    NodeList _path;
    Heuristic _heuristic;
    float _straightCost = 1.0f;
    float _diagCost = 1.4142135f;
    bool _diagEnabled = false;
    AStarGrid* _grid = nullptr;
    uint32_t _stamp = 0;
};
