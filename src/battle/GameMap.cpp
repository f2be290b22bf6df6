/*
 * Covers an endless ground with a few background tiles that are moved under the camera in whole
 * tile steps. The constructor computes the screen rectangles, builds the tiles in one of two
 * styles and starts a frame timer on updateMap, which refreshes the rectangles, adds missing tiles
 * and places them. changeMap swaps the background and the map object and rebuilds the path grid
 * from that object's tilemap. Other battle code reads the static rectangles and reaches the search
 * through function pointers, set by the constructor and cleared by dispose. Sprites and templates
 * are read from the resource cache, so they must be cached beforehand.
 */
#include "battle/GameMap.h"

#include <cmath>

#include "battle/EntityBase.h"
#include "combat/Movers.h"
#include "core/KVMath.h"
#include "core/ObjExtentions.h"
#include "core/ResLoader.h"
#include "core/Timer.h"
#include "core/db.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/core/Engine.h"
#include "platform/nav/GridGraph.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

plat::Vec2 GameMap::bottomLeft{};
plat::Vec2 GameMap::center{};
plat::Vec2 GameMap::screenSize{};
plat::Rect GameMap::screenRect{};
plat::Rect GameMap::screenMonsterOutSide{};
plat::Rect GameMap::screenMonsterCreateOutSide{};
plat::Rect GameMap::screenBulletOutSide{};
plat::Rect GameMap::screenMapObjectOutSide{};
GameMap* GameMap::live = nullptr;
uint32_t GameMap::pathLayerGeneration = 0;

namespace {

// Tile spacing in world units. The builders pair 30.72 with tile scale 3 and 10.24 with scale 2,
// so changing one without the other opens gaps or overlaps.
constexpr float kSingleTile = 30.72f;
constexpr float kLibraryTile = 10.24f;

// The bool exists so that the hook is registered during static initialisation. pathLayerGeneration
// is left out of the reset and keeps counting, so a number held from before cannot match a new
// grid by restarting at 0.
const bool s_resetHook = [] {
    plat::Engine::addResetHook([] {
        GameMap::live = nullptr;
        GameMap::bottomLeft = GameMap::center = GameMap::screenSize = {};
        GameMap::screenRect = GameMap::screenMonsterOutSide = GameMap::screenMonsterCreateOutSide = {};
        GameMap::screenBulletOutSide = GameMap::screenMapObjectOutSide = {};
    });
    return true;
}();

// Null when there is no engine or its world is gone; makeTile and dispose use this to avoid
// touching scene objects then.
plat::World* liveWorld() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->worldIfAlive() : nullptr;
}

// A cached sprite, or a cached texture shown whole; null when neither is cached.
plat::SpritePtr cachedSprite(const std::string& key) {
    plat::AssetHandle h = ResLoader::getCacheHandle(key);
    if (auto s = h.get<plat::Sprite>()) return s;
    if (auto t = h.get<plat::Texture>()) return plat::Sprite::fromTexture(t);
    return nullptr;
}

// A cached template (decoded, or parsed from its cached text); null when not cached.
std::shared_ptr<const plat::Template> cachedTemplate(const std::string& key) {
    plat::AssetHandle h = ResLoader::getCacheHandle(key);
    if (auto t = h.get<plat::Template>()) return t;
    if (auto text = h.get<plat::TextAsset>()) {
        std::string why;
        auto t = plat::Template::parse(text->text(), key, &why);
        if (!t) plat::Log::warn("GameMap: the template [{}] does not parse ({})", key, why);
        return t;
    }
    return nullptr;
}

plat::SceneObject* instantiateCached(const std::string& key) {
    auto tpl = cachedTemplate(key);
    if (!tpl) {
        plat::Log::warn("GameMap: [{}] is not cached; nothing is shown for it", key);
        return nullptr;
    }
    return plat::instantiate(*tpl);
}

// Widens a rectangle on all four sides, so the size grows by twice the growth: corner (0, 0), size
// 10 by 20 and growth 1 on both axes give corner (-1, -1) and size 12 by 22.
plat::Rect grown(plat::Vec2 bl, plat::Vec2 size, plat::Vec2 growth) {
    return {bl.x - growth.x, bl.y - growth.y, size.x + 2 * growth.x, size.y + 2 * growth.y};
}

// A plain function, so that its address can be stored in EntityBase::screenContains and compared
// again in dispose.
bool screenContains(plat::Vec2 p) {
    return GameMap::screenRect.contains(p);
}

} // namespace

GameMap::GameMap(plat::Camera* cam, const std::string& mapId) : id(mapId) {
    if (cam) camera = cam->refAs<plat::Camera>();
    live = this;
    EntityBase::screenContains = &screenContains;
    MoveAStar::findPath = &GameMap::findPathLive;
    // The rectangles come first because both builders derive their tile counts from screenSize.
    computeRects(true);
    center = screenToWorld({static_cast<float>(plat::Screen::width()) * 0.5f,
                            static_cast<float>(plat::Screen::height()) * 0.5f});
    style_ = id == "2" ? Style::Library : Style::Single;
    if (style_ == Style::Library)
        buildLibrary();
    else
        buildSingle();
    updateMap();
    // The callback captures this, so dispose has to stop the timer. Without a first tile there is
    // no owner and no timer, and the map then moves only when updateMap is called directly.
    if (plat::SpriteRenderer* first = tile(0, 0))
        frameTimer_ = Timer::callLoopFrame([this] { updateMap(); }, Timer::Owner(&first->object()));
}

GameMap::~GameMap() {
    dispose();
}

plat::Vec2 GameMap::screenToWorld(plat::Vec2 pixel) const {
    plat::Camera* cam = camera.get();
    return cam ? cam->screenToWorldPoint({pixel.x, pixel.y, 0}).xy() : pixel;
}

void GameMap::computeRects(bool resize) {
    bottomLeft = screenToWorld({0, 0});
    if (resize) {
        // The size is twice the distance from the lower left corner to the middle of the screen.
        // With resize false the old size stays and the rectangles only move.
        plat::Vec2 c = screenToWorld({static_cast<float>(plat::Screen::width()) * 0.5f,
                                      static_cast<float>(plat::Screen::height()) * 0.5f});
        screenSize = (c - bottomLeft) * 2.0f;
        // Half the difference between width and height makes the bullet rectangle a square. For a
        // 20 by 10 screen the offset is 5, so the height becomes 10 + 2 * 6 = 22, equal to the
        // width 20 + 2 * 1.
        bulletOutSideOffsetY = (screenSize.x - screenSize.y) * 0.5f;
    }
    screenRect = {bottomLeft.x, bottomLeft.y, screenSize.x, screenSize.y};
    screenMonsterOutSide = grown(bottomLeft, screenSize, {monsterOutSideOffset, monsterOutSideOffset});
    screenMonsterCreateOutSide =
        grown(bottomLeft, screenSize, {monsterCreateOutSideOffset, monsterCreateOutSideOffset});
    screenBulletOutSide = grown(bottomLeft, screenSize, {1, bulletOutSideOffsetY + 1});
    screenMapObjectOutSide = grown(bottomLeft, screenSize, {mapObjectOutSideOffset, mapObjectOutSideOffset});
}

// The row is checked against its own column, since columns can differ in length while growTiles
// fills them.
plat::SpriteRenderer* GameMap::tile(int i, int j) const {
    if (i < 0 || i >= static_cast<int>(tiles.size())) return nullptr;
    if (j < 0 || j >= static_cast<int>(tiles[i].size())) return nullptr;
    return tiles[i][j].get();
}

plat::SpriteRenderer* GameMap::makeTile(int i, int j, float scale) {
    plat::SceneObject* o = instantiateCached(kTile);
    // Without the cached prefab a bare object takes its place, so tiles still exist to carry the
    // sprite and own the frame timer.
    if (!o) {
        plat::World* w = liveWorld();
        if (!w) return nullptr;
        o = w->createObject("tile");
    }
    o->setName("tile:" + std::to_string(i) + std::to_string(j));
    o->transform().setLocalScale({scale, scale, 1});
    plat::SpriteRenderer* r = o->getComponentInChildren<plat::SpriteRenderer>(true);
    if (!r) r = o->addComponent<plat::SpriteRenderer>();
    r->setSprite(sprite1);
    // The tint is taken from the current mapT, so a tile added at night matches its neighbours at
    // once.
    r->color = plat::Color::lerp(dayColor, nightColor, mapT);
    return r;
}

void GameMap::buildSingle() {
    tileSize = kSingleTile;
    // One tile more than the screen needs, because the first tile usually starts left of the
    // screen edge. A width of 40 gives ceil(40 / 30.72) + 1 = 3; two tiles would leave a gap once
    // the edge lies far inside the first.
    tileWidth = static_cast<int>(std::ceil(screenSize.x / tileSize)) + 1;
    tileHeight = static_cast<int>(std::ceil(screenSize.y / tileSize)) + 1;
    tiles.assign(tileWidth, {});
    for (int i = 0; i < tileWidth; ++i)
        for (int j = 0; j < tileHeight; ++j) {
            plat::SpriteRenderer* r = makeTile(i, j, 3);
            // A failed tile still pushes an empty reference, which keeps the index equal to the
            // row.
            tiles[i].push_back(r ? r->refAs<plat::SpriteRenderer>() : plat::CompRef<plat::SpriteRenderer>());
        }
    std::string bg, res;
    // Without a database row both names stay empty, and changeMap then clears the sprite and
    // creates no map object.
    if (const db_d::map_db* row = db::get_map_db(id)) {
        bg = row->bgName;
        res = row->mapRes;
    }
    changeMap(bg, res);
}

void GameMap::buildLibrary() {
    tileSize = kLibraryTile;
    tileWidth = static_cast<int>(std::ceil(screenSize.x / tileSize)) + 1;
    tileHeight = 1;
    sprite1 = cachedSprite(kLibrary1);
    sprite2 = cachedSprite(kLibrary2);
    if (!sprite1) plat::Log::warn("GameMap: [{}] is not cached; nothing is shown for it", kLibrary1);
    if (!sprite2) plat::Log::warn("GameMap: [{}] is not cached; nothing is shown for it", kLibrary2);
    if (plat::SceneObject* t = instantiateCached(kLibraryTop)) {
        // The two borders are placed once, half a tile (5.12) above and below the middle;
        // placeLibrary moves the tiles alone.
        t->transform().setPosition(plat::Vec3{0, 5.12f, 0});
        top = t->ref();
    }
    if (plat::SceneObject* b = instantiateCached(kLibraryBottom)) {
        b->transform().setPosition(plat::Vec3{0, -5.12f, 0});
        bottom = b->ref();
    }
    tiles.assign(tileWidth, {});
    for (int i = 0; i < tileWidth; ++i) {
        plat::SpriteRenderer* r = makeTile(i, 0, 2);
        if (r) r->setSprite(i % 2 == 0 ? sprite1 : sprite2);
        tiles[i].push_back(r ? r->refAs<plat::SpriteRenderer>() : plat::CompRef<plat::SpriteRenderer>());
    }
}

void GameMap::growTiles() {
    // A larger screen or camera than at construction needs more tiles; none are ever removed.
    int needW = static_cast<int>(std::ceil(screenSize.x / tileSize)) + 1;
    int needH = style_ == Style::Library ? 1 : static_cast<int>(std::ceil(screenSize.y / tileSize)) + 1;
    // The usual exit, as this runs on every update and the counts rarely change.
    if (needW <= tileWidth && needH <= tileHeight) return;
    float scale = style_ == Style::Library ? 2.0f : 3.0f;
    int w = std::max(needW, tileWidth), h = std::max(needH, tileHeight);
    tiles.resize(w);
    // Starting each column at its present size fills short old columns and empty new ones in the
    // same loop, without recreating tiles.
    for (int i = 0; i < w; ++i)
        for (int j = static_cast<int>(tiles[i].size()); j < h; ++j) {
            plat::SpriteRenderer* r = makeTile(i, j, scale);
            tiles[i].push_back(r ? r->refAs<plat::SpriteRenderer>() : plat::CompRef<plat::SpriteRenderer>());
        }
    tileWidth = w;
    tileHeight = h;
    lastParity_ = -1; // the library pattern is laid again over the new tiles
}

void GameMap::updateMap() {
    // The timer may still fire after the camera is destroyed; the last rectangles and tile
    // positions are then kept.
    if (disposed_ || !camera.get()) return;
    // Sizes follow the camera and the screen as well as the positions.
    computeRects(true);
    // Integer division picks a whole pixel: a height of 1081 gives 540, where the constructor uses
    // 540.5.
    center = screenToWorld(
        {static_cast<float>(plat::Screen::width() / 2), static_cast<float>(plat::Screen::height() / 2)});
    growTiles();
    if (style_ == Style::Library)
        placeLibrary();
    else
        placeSingle();
}

void GameMap::placeSingle() {
    // Snaps to the tile that holds the lower left corner. With a corner at x = -50, floor(-50 /
    // 30.72) is -2, so column 0 is centred at -1.5 * 30.72 = -46.08 and reaches from -61.44 to
    // -30.72. Rounding toward zero instead would leave the left edge bare.
    float a = std::floor(bottomLeft.x / tileSize), b = std::floor(bottomLeft.y / tileSize);
    for (int i = 0; i < tileWidth; ++i)
        for (int j = 0; j < tileHeight; ++j)
            if (plat::SpriteRenderer* r = tile(i, j))
                r->transform().setPosition(plat::Vec3{(a + static_cast<float>(i) + 0.5f) * tileSize,
                                                      (b + static_cast<float>(j) + 0.5f) * tileSize, 0});
}

void GameMap::placeLibrary() {
    float af = std::floor(bottomLeft.x / tileSize);
    auto a = static_cast<int64_t>(af);
    // Parity belongs to the world column, not the tile index, so the two pictures stay put on the
    // ground while tiles shift beneath the camera. Comparing the remainder with 0 also works for
    // negative columns, where -3 % 2 is -1.
    bool even = a % 2 == 0;
    // Sprites are set again when the parity flips or growTiles has asked for it with -1. Going
    // from column 4 to 5 turns tile 0 from sprite1 to sprite2, while tile 1, now on column 6,
    // takes sprite1.
    if (lastParity_ < 0 || even != boolState) {
        boolState = even;
        lastParity_ = even ? 0 : 1;
        for (int i = 0; i < tileWidth; ++i)
            if (plat::SpriteRenderer* r = tile(i, 0)) r->setSprite((a + i) % 2 == 0 ? sprite1 : sprite2);
    }
    for (int i = 0; i < tileWidth; ++i)
        if (plat::SpriteRenderer* r = tile(i, 0))
            r->transform().setPosition(plat::Vec3{(af + static_cast<float>(i) + 0.5f) * tileSize, 0, 0});
}

void GameMap::changeMap(const std::string& spriteBg, const std::string& mapRes) {
    sprite1 = spriteBg.empty() ? nullptr : cachedSprite(spriteBg);
    if (!spriteBg.empty() && !sprite1)
        plat::Log::warn("GameMap: [{}] is not cached; nothing is shown for it", spriteBg);
    for (auto& column : tiles)
        for (auto& t : column)
            if (plat::SpriteRenderer* r = t.get()) r->setSprite(sprite1);
    // The old object is destroyed at once, so two maps are not in the scene together.
    if (plat::SceneObject* old = mapNode.get()) ObjExtentions::DestorySelfImm(old);
    mapNode = {};
    // The old path layer goes with its object.
    dropPathLayer();
    if (mapRes.empty()) return;
    plat::SceneObject* node = instantiateCached(mapRes);
    if (!node) return;
    mapNode = node->ref();
    // Path finding depends on a child with exactly this name; a map object without it is shown but
    // has no path layer.
    if (plat::SceneObject* layer = ObjExtentions::FindChild(node, "Layer_Phy")) buildPathLayer(layer);
}

void GameMap::dropPathLayer() {
    // Counted before the pointers are reset, and only when a layer existed, so dropping nothing
    // does not disturb holders of a path.
    if (astar || graph) ++pathLayerGeneration;
    // The active graph is cleared only if it is this map's own; a newer map may have set another.
    if (graph && plat::nav::GridGraph::active() == graph.get()) plat::nav::GridGraph::setActive(nullptr);
    graph.reset();
    // The search goes before the grid, because setGrid gave it a raw pointer to that grid.
    astar.reset();
    astarGrid.reset();
    tilemap = {};
    tileBounds = {};
}

void GameMap::buildPathLayer(plat::SceneObject* layer) {
    plat::Tilemap* tm = layer->getComponentInChildren<plat::Tilemap>(true);
    // No tilemap or no tiles: no path layer.
    if (!tm || tm->tileCount() == 0) return;
    // Bounds are compressed before they are read, since they decide the size of the grid.
    tm->compressBounds();
    tilemap = tm->refAs<plat::Tilemap>();
    tileBounds = tm->cellBounds();
    astar = std::make_unique<AStar>(nullptr, false);
    astarGrid = std::make_unique<AStarGrid>(tileBounds.size.x, tileBounds.size.y);
    for (int32_t y = 0; y < tileBounds.size.y; ++y)
        for (int32_t x = 0; x < tileBounds.size.x; ++x) {
            plat::Vec2i cell{tileBounds.min.x + x, tileBounds.min.y + y};
            AStarNode* n = astarGrid->getNode(x, y);
            // A tile on this layer is an obstacle. Grid indices start at 0 while cells start at
            // the bounds' minimum, so with a minimum of (-4, -2) node (0, 0) stands for cell (-4,
            // -2).
            n->walkable = !tm->hasTile(cell);
            n->position = tm->getCellCenterWorld(cell);
        }
    astar->setGrid(astarGrid.get());
    ++pathLayerGeneration;
    graph = plat::nav::GridGraph::fromTilemap(*tm);
    plat::nav::GridGraph::setActive(graph);
}

std::optional<std::vector<AStarNode*>> GameMap::findPath(plat::Vec2 from, plat::Vec2 to) {
    plat::Tilemap* tm = tilemap.get();
    if (!astar || !tm) return std::nullopt;
    plat::Vec2i s = tm->worldToCell({from.x, from.y, 0});
    plat::Vec2i e = tm->worldToCell({to.x, to.y, 0});
    // The upper edge is exclusive: a minimum of -4 and a size of 8 accept cells -4 to 3. Without
    // this test the subtraction below could give indices outside the grid.
    auto inside = [&](plat::Vec2i c) {
        return c.x >= tileBounds.min.x && c.y >= tileBounds.min.y &&
               c.x < tileBounds.min.x + tileBounds.size.x && c.y < tileBounds.min.y + tileBounds.size.y;
    };
    if (!inside(s) || !inside(e)) return std::nullopt;
    if (!astar->searchPath({s.x - tileBounds.min.x, s.y - tileBounds.min.y},
                           {e.x - tileBounds.min.x, e.y - tileBounds.min.y}))
        return std::nullopt;
    // The nodes belong to astarGrid, so a stored path must be given up once pathLayerGeneration
    // changes.
    return astar->path();
}

std::optional<std::vector<AStarNode*>> GameMap::findPathLive(plat::Vec2 from, plat::Vec2 to) {
    return live ? live->findPath(from, to) : std::nullopt;
}

// Blends from dayColor at 0 to nightColor at 1. An unchanged value returns early, so this is cheap
// to call each frame.
void GameMap::onMapDayNight(float t) {
    if (t == mapT) return;
    mapT = t;
    plat::Color c = plat::Color::lerp(dayColor, nightColor, t);
    for (auto& column : tiles)
        for (auto& r : column)
            if (plat::SpriteRenderer* s = r.get()) s->color = c;
}

plat::Vec2 GameMap::getRandomPosInScreen() {
    // Keeps a margin inside the visible rectangle: for a width of 20 the offset is drawn between 1
    // and 18.
    return {screenRect.x + KVMath::random(1.0f, screenRect.w - 2.0f),
            screenRect.y + KVMath::random(1.0f, screenRect.h - 2.0f)};
}

void GameMap::dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Stopped first, so that no update runs on a map being taken apart.
    if (frameTimer_) frameTimer_->stop();
    frameTimer_.reset();
    // Objects are destroyed by hand only while their world lives; otherwise just the references
    // are cleared.
    if (liveWorld()) {
        for (auto& column : tiles)
            for (auto& r : column)
                if (plat::SpriteRenderer* s = r.get()) ObjExtentions::DestorySelfImm(&s->object());
        for (plat::ObjRef* o : {&mapNode, &top, &bottom})
            if (plat::SceneObject* obj = o->get()) ObjExtentions::DestorySelfImm(obj);
    }
    tiles.clear();
    mapNode = top = bottom = {};
    sprite1.reset();
    sprite2.reset();
    dropPathLayer();
    // If a newer map has already taken over, live and the hooks are its own and must survive the
    // disposal of this one.
    if (live == this) {
        live = nullptr;
        if (EntityBase::screenContains == &screenContains) EntityBase::screenContains = nullptr;
        if (MoveAStar::findPath == &GameMap::findPathLive) MoveAStar::findPath = nullptr;
    }
}
