// A trail behind a moving object: world-space points dropped every `minVertexDistance`, aged by
// the scaled delta and dropped after `time` seconds; drawn as a strip from the object (head)
// to the oldest point, width and colour interpolated from start (head) to end (tail).
#pragma once

#include <vector>

#include "platform/render/Drawable.h"
#include "platform/render/Texture.h"

namespace plat {

struct TrailPoint {
    Vec2 position;
    float age = 0;
};

class TrailRenderer : public Drawable {
  public:
    float time = 1;
    float startWidth = 0.1f, endWidth = 0;
    Color startColor = Color::white(), endColor = {1, 1, 1, 0};
    float minVertexDistance = 0.1f;
    bool emitting = true;
    TexturePtr texture; // stretched along the trail; null draws untextured

    // Drops every point; the trail starts again from where the object is.
    void clear();
    const std::vector<TrailPoint>& points() const { return points_; }
    size_t positionCount() const { return points_.size(); }

    // Advances by `dt` scaled seconds: ages and drops points, then adds the head if it moved far enough.
    void update(float dt);

    void onCreated() override;
    void submit(DrawList& list, const Affine2& worldToTarget) override;

  private:
    std::vector<TrailPoint> points_; // oldest first
    std::vector<Vertex> verts_;
    std::vector<int32_t> indices_;
};

void registerTrailRendererComponent();

} // namespace plat
