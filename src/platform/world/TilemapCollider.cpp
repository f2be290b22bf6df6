/*
 * Turns the tiles of the Tilemap on the same object into Box2D box fixtures. boxes() merges each
 * horizontal run of tiles into one rectangle in map units, and makeShape scales, rotates and
 * attaches those rectangles to a body. makeShape also records which map and revision it built
 * from, and shapeStale compares them with the present ones to tell when the fixtures are out of
 * date.
 */
#include "platform/world/TilemapCollider.h"

#include <box2d/box2d.h>

#include <cmath>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/world/Tilemap.h"

namespace plat {

namespace {
// Turns v counterclockwise: (1,0) by 90 degrees gives (0,1). Zero degrees returns the input
// exactly, without trigonometric rounding.
Vec2 rotated(Vec2 v, float deg) {
    if (deg == 0.0f) return v;
    float r = deg * Deg2Rad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
} // namespace

const Tilemap* TilemapCollider::tilemap() const {
    return object().getComponent<Tilemap>();
}

std::vector<TilemapCollider::Box> TilemapCollider::boxes() const {
    std::vector<Box> out;
    const Tilemap* map = tilemap();
    if (!map) return out;
    Vec3 cs = map->cellSize();
    // The cells are ordered by row, then column, so each run is found in one pass.
    bool open = false;
    Vec2i start{}, last{};
    auto close = [&] {
        if (!open) return;
        out.push_back({{static_cast<float>(start.x) * cs.x, static_cast<float>(start.y) * cs.y},
                       {static_cast<float>(last.x - start.x + 1) * cs.x, cs.y}});
        open = false;
    };
    for (auto& [cell, tile] : map->tiles()) {
        // Any gap or new row ends the run. Tiles at x 0, 1 and 3 of one row give a box two cells
        // wide and a box one cell wide.
        if (open && cell.y == last.y && cell.x == last.x + 1) {
            last = cell;
            continue;
        }
        close();
        start = last = cell;
        open = true;
    }
    // The loop closes a run only on meeting the next one, so the last run is still open here.
    close();
    return out;
}

size_t TilemapCollider::shapeCount() const {
    return (fixture_ ? 1 : 0) + extraFixtures_.size();
}

bool TilemapCollider::shapeStale() const {
    const Tilemap* map = tilemap();
    // The pointer comparison catches a map added, removed or replaced, even if the revisions
    // happen to match. No map before and none now is not stale.
    return map != builtMap_ || (map && map->revision() != builtRevision_);
}

void TilemapCollider::makeShape(b2Body& body, Vec2 center, float angle, Vec3 scale) {
    const Tilemap* map = tilemap();
    builtMap_ = map;
    builtRevision_ = map ? map->revision() : 0;
    scratch_ = boxes();
    for (const Box& b : scratch_) {
        // The centre keeps the sign of the scale, so a mirrored object has its boxes on the other
        // side. Box (0,0) of size (2,1) at scale (2,1) has its centre at (2, 0.5) and half extents
        // 2 and 0.5.
        Vec2 mid{(b.min.x + b.size.x * 0.5f) * scale.x, (b.min.y + b.size.y * 0.5f) * scale.y};
        Vec2 at = center + rotated(mid, angle);
        b2PolygonShape s;
        // Half extents must be positive: fabs undoes a mirrored scale, and the floor keeps a zero
        // size from giving Box2D a degenerate polygon.
        float hx = std::max(1e-4f, std::fabs(b.size.x * scale.x) * 0.5f);
        float hy = std::max(1e-4f, std::fabs(b.size.y * scale.y) * 0.5f);
        s.SetAsBox(hx, hy, b2Vec2(at.x, at.y), angle * Deg2Rad);
        b2FixtureDef def;
        def.shape = &s;
        def.density = 1;
        def.friction = 0.4f;
        // Box2D clones the shape, so the local s may go out of scope after this.
        b2Fixture* f = body.CreateFixture(&def);
        if (!fixture_)
            fixture_ = f;
        else
            extraFixtures_.push_back(f);
    }
}

void registerTilemapColliderComponent() {
    ComponentRegistry::add<TilemapCollider>(
        "TilemapCollider",
        PropertyTable<TilemapCollider>()
            .accessor<bool>("isTrigger", &TilemapCollider::isTrigger, &TilemapCollider::setTrigger)
            .accessor<Vec2>("offset", &TilemapCollider::offset, &TilemapCollider::setOffset));
}

} // namespace plat
