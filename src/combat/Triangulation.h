// Ear-clipping triangulation of a simple polygon of 3D points, seen along one axis.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Math.h"

class Triangulation {
  public:
    enum class CompareAxle : int32_t { X = 0, Y = 1, Z = 2 };

    struct Node {
        int32_t id = 0;
        plat::Vec3 vertex;
        Node* lastNode = nullptr;
        Node* nextNode = nullptr;
    };

    // The nodes still in the polygon, in input order; they live as long as the manager.
    class NodeManager {
      public:
        explicit NodeManager(const std::vector<plat::Vec3>& vertexs);
        NodeManager(const NodeManager&) = delete;
        NodeManager& operator=(const NodeManager&) = delete;

        // Takes the node out and joins its neighbours to each other.
        void RemoveNode(Node* node);
        int32_t LinkedListLength() const { return static_cast<int32_t>(_nodeList.size()); }
        Node* FirstNode() const { return _nodeList.empty() ? nullptr : _nodeList.front(); }

      private:
        std::vector<std::unique_ptr<Node>> _storage;
        std::vector<Node*> _nodeList;
    };

    struct SplitResult {
        std::vector<Node*> raisedVertexs;
        std::vector<Node*> concaveVertexs;
        std::vector<Node*> polygonEars;
    };

    explicit Triangulation(std::vector<plat::Vec3> polygonVertexs);

    void SetCompareAxle(CompareAxle axle) { _compareAxle = axle; }
    // Three vertex indices per triangle, or none when the polygon cannot be clipped.
    std::optional<std::vector<int32_t>> GetTriangles();
    // One clipping step, or none when no ear exists.
    std::optional<SplitResult> SplitPolygon();
    // Whether p lies in the triangle (edges included), seen along the compare axis.
    bool IsIn(plat::Vec3 p, plat::Vec3 a, plat::Vec3 b, plat::Vec3 c) const;

  private:
    float axis(plat::Vec3 v) const;

    CompareAxle _compareAxle = CompareAxle::Y;
    std::vector<plat::Vec3> _polygonVertexs;
    std::vector<int32_t> _vertexsSequence;
    NodeManager _nodeManager;
};
