// The frame's draw list: passes (one per camera, then the UI) of sorted meshes in target pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/render/Texture.h"

namespace plat {

// Sort key inside a pass: sorting layer, sorting order (full int32), -z, insertion order.
struct SortKey {
    int32_t layer = 0;
    int32_t order = 0;
    float negZ = 0;
    uint32_t seq = 0;
    bool operator<(const SortKey& o) const {
        if (layer != o.layer) return layer < o.layer;
        if (order != o.order) return order < o.order;
        if (negZ != o.negZ) return negZ < o.negZ;
        return seq < o.seq;
    }
};

struct DrawItem {
    TexturePtr texture; // null: untextured geometry
    uint32_t firstVertex = 0, vertexCount = 0;
    uint32_t firstIndex = 0, indexCount = 0; // indexCount 0: vertices are a triangle list
    BlendMode blend = BlendMode::Alpha;
    bool grayed = false;
    std::optional<IntRect> clip; // target pixels, origin top-left
    SortKey key;
    std::string text; // the string a text item shows (for tests and debugging)
};

enum class PassKind : uint8_t { World, Ui };

struct DrawPass {
    PassKind kind = PassKind::World;
    std::string name;
    std::optional<Color> clearColor; // cleared before the pass when set
    std::vector<DrawItem> items;
    bool sorted = false;
};

class DrawList {
  public:
    // Starts a pass; items added go to it until the next beginPass.
    DrawPass& beginPass(PassKind kind, std::string name, std::optional<Color> clear = std::nullopt);

    // Adds a mesh to the current pass (a world pass is opened if none). Vertices are in target
    // pixels; `indices` index into `verts` (empty: `verts` is a triangle list).
    DrawItem& addMesh(const TexturePtr& tex, std::span<const Vertex> verts, std::span<const int32_t> indices,
                      BlendMode blend, int32_t layer = 0, int32_t order = 0, float z = 0);
    // Axis-aligned quad in target pixels with uv rect (u0, v0, u1, v1).
    DrawItem& addQuad(const TexturePtr& tex, Rect dst, Rect uv, Color32 c, BlendMode blend = BlendMode::Alpha,
                      int32_t layer = 0, int32_t order = 0, float z = 0);
    DrawItem& addRect(Rect dst, Color32 c, BlendMode blend = BlendMode::Alpha) {
        return addQuad(nullptr, dst, {0, 0, 1, 1}, c, blend);
    }

    // Clip rectangle applied to items added while it is set (UI scissoring).
    void pushClip(IntRect r);
    void popClip();
    std::optional<IntRect> currentClip() const;

    // Sorts every pass by its keys (stable by insertion).
    void sort();
    void clear();

    std::vector<DrawPass>& passes() { return passes_; }
    const std::vector<DrawPass>& passes() const { return passes_; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<int32_t>& indices() const { return indices_; }
    std::span<const Vertex> vertices(const DrawItem& it) const {
        return {vertices_.data() + it.firstVertex, it.vertexCount};
    }
    std::span<const int32_t> indices(const DrawItem& it) const {
        return {indices_.data() + it.firstIndex, it.indexCount};
    }
    size_t itemCount() const;

  private:
    std::vector<DrawPass> passes_;
    std::vector<std::vector<DrawItem>> spareItems_;
    std::vector<Vertex> vertices_;
    std::vector<int32_t> indices_;
    std::vector<IntRect> clips_;
    uint32_t seq_ = 0;
};

} // namespace plat
