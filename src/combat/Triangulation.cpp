/*
 * Cuts a polygon into triangles by removing one corner at a time from a ring of linked nodes.
 * GetTriangles repeats SplitPolygon until two nodes are left, and each step appends three input
 * indices to a shared sequence. Corners are judged by the sign of one cross product component, so
 * the compare axis must be set before the first step and the winding of the input matters.
 */
#include "combat/Triangulation.h"

#include <algorithm>
#include <utility>

#include "platform/sys/Log.h"

using plat::Vec3;

Triangulation::NodeManager::NodeManager(const std::vector<Vec3>& vertexs) {
    const size_t n = vertexs.size();
    _storage.reserve(n);
    _nodeList.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        auto node = std::make_unique<Node>();
        node->id = static_cast<int32_t>(i);
        node->vertex = vertexs[i];
        _nodeList.push_back(node.get());
        _storage.push_back(std::move(node));
    }
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i =
        // 0.
        _nodeList[i]->lastNode = _nodeList[(i + n - 1) % n];
        _nodeList[i]->nextNode = _nodeList[(i + 1) % n];
    }
}

// The removed node stays in _storage with its own links, so node pointers in a SplitResult remain
// valid.
void Triangulation::NodeManager::RemoveNode(Node* node) {
    auto it = std::find(_nodeList.begin(), _nodeList.end(), node);
    if (it == _nodeList.end()) return;
    _nodeList.erase(it);
    node->lastNode->nextNode = node->nextNode;
    node->nextNode->lastNode = node->lastNode;
}

// The member order in the class matters here: _polygonVertexs is filled before _nodeManager reads
// it.
Triangulation::Triangulation(std::vector<Vec3> polygonVertexs)
    : _polygonVertexs(std::move(polygonVertexs)), _nodeManager(_polygonVertexs) {}

float Triangulation::axis(Vec3 v) const {
    switch (_compareAxle) {
    case CompareAxle::X:
        return v.x;
    case CompareAxle::Z:
        return v.z;
    case CompareAxle::Y:
    default:
        return v.y;
    }
}

// Fewer than three vertices give an empty list, not none. The square (0,0,0), (1,0,0), (1,0,1),
// (0,0,1) seen along Y gives 3,0,1 and then 3,1,2.
std::optional<std::vector<int32_t>> Triangulation::GetTriangles() {
    // Every step clips one node or gives up, so this ends for any input.
    while (_nodeManager.LinkedListLength() > 2) {
        if (!SplitPolygon()) {
            plat::Log::info("GetTriangles null");
            return std::nullopt;
        }
    }
    return _vertexsSequence;
}

std::optional<Triangulation::SplitResult> Triangulation::SplitPolygon() {
    SplitResult r;
    std::vector<Node*> candidates;
    const int32_t count = _nodeManager.LinkedListLength();
    Node* v = _nodeManager.FirstNode();
    for (int32_t i = 0; i < count && v; ++i, v = v->nextNode) {
        const Vec3 cross = Vec3::cross(v->vertex - v->lastNode->vertex, v->nextNode->vertex - v->vertex);
        // A corner on a straight line has a zero component and counts as raised. A convex polygon
        // wound the other way has only concave corners, so no ear is found.
        if (axis(cross) > 0)
            r.concaveVertexs.push_back(v);
        else
            r.raisedVertexs.push_back(v);
        candidates.push_back(v);
    }
    std::erase_if(candidates, [&](Node* c) {
        return std::find(r.concaveVertexs.begin(), r.concaveVertexs.end(), c) != r.concaveVertexs.end();
    });
    std::erase_if(candidates, [&](Node* e) {
        // The corner's two neighbours are skipped, being corners of the tested triangle. With
        // three nodes left the loop has nothing to test.
        for (Node* o = e->nextNode->nextNode; o != e->lastNode; o = o->nextNode)
            if (IsIn(o->vertex, e->lastNode->vertex, e->vertex, e->nextNode->vertex)) return true;
        return false;
    });
    if (candidates.empty()) return std::nullopt;
    Node* ear = candidates.front();
    _vertexsSequence.push_back(ear->lastNode->id);
    _vertexsSequence.push_back(ear->id);
    _vertexsSequence.push_back(ear->nextNode->id);
    _nodeManager.RemoveNode(ear);
    r.polygonEars = std::move(candidates);
    return r;
}

bool Triangulation::IsIn(Vec3 p, Vec3 a, Vec3 b, Vec3 c) const {
    const Vec3 pa = p - a, pb = p - b, pc = p - c;
    const float k1 = axis(Vec3::cross(pa, pb));
    const float k2 = axis(Vec3::cross(pb, pc));
    const float k3 = axis(Vec3::cross(pc, pa));
    // Accepting either sign for all three makes the test independent of the triangle's winding.
    return (k1 >= 0 && k2 >= 0 && k3 >= 0) || (k1 <= 0 && k2 <= 0 && k3 <= 0);
}
