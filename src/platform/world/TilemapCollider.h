// Solid boxes for the tiles of the Tilemap on the same object: one box per run of neighbouring
// tiles in a row, in the map's cell size and transform. The boxes are rebuilt when the tiles
// change. Without its own Body2D (or one above it) the boxes sit on a static body.
#pragma once

#include <vector>

#include "platform/physics/Physics2D.h"

namespace plat {

class Tilemap;

class TilemapCollider : public Collider2D {
  public:
    // A box in the map's local units: its lower-left corner and size.
    struct Box {
        Vec2 min;
        Vec2 size;
        bool operator==(const Box&) const = default;
    };
    // The boxes of the tiles as they are now (rows bottom to top, runs left to right).
    std::vector<Box> boxes() const;
    // How many boxes the current shape holds.
    size_t shapeCount() const;

  protected:
    void makeShape(b2Body& body, Vec2 localCenter, float localAngleDeg, Vec3 scale) override;
    bool shapeStale() const override;
    bool pollsShape() const override { return true; }

  private:
    const Tilemap* tilemap() const;
    uint32_t builtRevision_ = 0;
    const Tilemap* builtMap_ = nullptr;
    mutable std::vector<Box> scratch_;
};

void registerTilemapColliderComponent();

} // namespace plat
