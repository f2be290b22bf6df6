// The battle's world: a handful of background tiles that follow the camera, the level's map
// object with its path layer, the class-wide rectangles around the visible screen, the day/night
// tint and the grid path search of the path layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "combat/AStar.h"
#include "platform/core/Math.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Handle.h"
#include "platform/world/Tilemap.h"

namespace plat {
class Camera;
namespace nav {
class GridGraph;
}
} // namespace plat

class Timer;

class GameMap {
  public:
    static constexpr float monsterOutSideOffset = 5.0f;
    static constexpr float monsterCreateOutSideOffset = 1.0f;
    static constexpr float mapObjectOutSideOffset = 30.0f;
    static constexpr const char* kTile = "Assets/Game/res/prefab/Tile.prefab";
    static constexpr const char* kLibrary1 = "Assets/Game/res/sprite/tushuguan_1.jpg";
    static constexpr const char* kLibrary2 = "Assets/Game/res/sprite/tushuguan_2.jpg";
    static constexpr const char* kLibraryTop = "Assets/Game/res/prefab/TuShuGuanTop.prefab";
    static constexpr const char* kLibraryBottom = "Assets/Game/res/prefab/TuShuGuanBottom.prefab";

    // Class-wide screen state, in world units.
    static plat::Vec2 bottomLeft;
    static plat::Vec2 center;
    static plat::Vec2 screenSize;
    static plat::Rect screenRect;
    static plat::Rect screenMonsterOutSide;
    static plat::Rect screenMonsterCreateOutSide;
    static plat::Rect screenBulletOutSide;
    static plat::Rect screenMapObjectOutSide;
    // The live map (the last one built and not yet disposed); the grid path movers ask it.
    static GameMap* live;
    // Counts every path layer built or dropped, so holders of a path notice a changed grid.
    static uint32_t pathLayerGeneration;

    GameMap(plat::Camera* cam, const std::string& mapId);
    ~GameMap();
    GameMap(const GameMap&) = delete;
    GameMap& operator=(const GameMap&) = delete;

    plat::CompRef<plat::Camera> camera;
    std::string id;
    plat::SpritePtr sprite1, sprite2;
    // Column-major: tiles[i][j] is column i, row j.
    std::vector<std::vector<plat::CompRef<plat::SpriteRenderer>>> tiles;
    int tileWidth = 0;
    int tileHeight = 0;
    float tileSize = 0;
    plat::ObjRef top, bottom;
    bool boolState = true;
    plat::ObjRef mapNode;
    plat::CompRef<plat::Tilemap> tilemap;
    plat::CellBounds tileBounds{};
    std::unique_ptr<AStar> astar;
    std::unique_ptr<AStarGrid> astarGrid;
    // The same layer for the path agents; active while this map holds it.
    std::shared_ptr<plat::nav::GridGraph> graph;
    float mapT = 0;
    plat::Color dayColor = plat::Color::white();
    plat::Color nightColor{0.39f, 0.36f, 0.56f, 1.0f};
    float bulletOutSideOffsetY = 5;

    // Per-frame follow of the camera.
    void updateMap();
    // A new background sprite (a cached sprite key; empty for none) and map object (a cached
    // template key; empty for none).
    void changeMap(const std::string& spriteBg, const std::string& mapRes);
    void onMapDayNight(float t);
    static plat::Vec2 getRandomPosInScreen();
    // A grid path between two world points over the path layer; none without one, or when either
    // point lies outside its used cells, or when no path exists.
    std::optional<std::vector<AStarNode*>> findPath(plat::Vec2 from, plat::Vec2 to);
    // The live map's findPath; none without a live map.
    static std::optional<std::vector<AStarNode*>> findPathLive(plat::Vec2 from, plat::Vec2 to);
    bool hasPathLayer() const { return astar != nullptr; }
    // The first tile, which owns the frame timer.
    plat::SpriteRenderer* tile0() const { return tile(0, 0); }
    void dispose();

  private:
    enum class Style { Single, Library };
    void computeRects(bool resize);
    void buildSingle();
    void buildLibrary();
    void placeSingle();
    void placeLibrary();
    void growTiles();
    plat::SpriteRenderer* makeTile(int i, int j, float scale);
    plat::SpriteRenderer* tile(int i, int j) const;
    void dropPathLayer();
    void buildPathLayer(plat::SceneObject* layer);
    plat::Vec2 screenToWorld(plat::Vec2 pixel) const;

    Style style_ = Style::Single;
    int lastParity_ = -1;
    bool disposed_ = false;
    std::shared_ptr<Timer> frameTimer_;
};
