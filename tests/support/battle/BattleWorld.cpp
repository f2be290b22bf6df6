/*
 * Sets up a battle world on an engine it is given, steps it and reads pictures back. start()
 * mounts the asset roots, loads the configuration and requests the main scene, then pumps frames
 * until both have answered or the wait runs out. Maps follow the same pattern: assets are
 * requested first, and the map object is made only once they have arrived. The loaders are reached
 * through static calls, so a start changes state beyond this object.
 */
#include "BattleWorld.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "battle/BattleClasses.h"
#include "battle/BattleComponents.h"
#include "battle/BattleLayers.h"
#include "battle/GameMap.h"
#include "core/AssetBundleManager.h"
#include "core/CfgLoader.h"
#include "core/ResLoader.h"
#include "core/db.h"
#include "platform/assets/AssetService.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

namespace nwtest {

namespace {
constexpr const char* kMainScene = "Assets/Game/SceneMain.scene";

// Parsing runs with exceptions off, so a missing file, broken JSON and a top-level array all end
// alike: one logged error and an empty object, which the caller can merge without a check.
nlohmann::ordered_json readJson(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        plat::Log::error("BattleWorld: {} is not a JSON object", path.string());
        return nlohmann::ordered_json::object();
    }
    return j;
}

// The fixture's configuration: its allCfgDb.json with the rows of every file under cfg/overlays/
// on top (in name order; a row of a later file replaces the row of that key).
std::string fixtureConfigText() {
    const std::filesystem::path cfg = BattleWorld::overlayRoot() / "Game/cfg";
    nlohmann::ordered_json all = readJson(cfg / "allCfgDb.json");
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code passed in, a missing overlays folder gives an empty range instead of an
    // exception, and the base file is used alone.
    for (const auto& e : std::filesystem::directory_iterator(cfg / "overlays", ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // A directory walk has no specified order; unsorted, the winner between two overlays with the
    // same key could differ between machines.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // Held here: the rows must outlive the walk over them.
        nlohmann::ordered_json overlay = readJson(f);
        for (auto& [table, rows] : overlay.items()) {
            // A table the base lacks starts here as null and becomes an object at its first row.
            // With base rows 1 and 2 and an overlay row 2, row 1 stays and row 2 is replaced
            // whole, not merged field by field.
            nlohmann::ordered_json& into = all[table];
            // When either side is not an object there are no keys to merge by, so the overlay's
            // value replaces the table.
            if (!rows.is_object() || !(into.is_object() || into.is_null())) {
                into = rows;
                continue;
            }
            for (auto& [key, row] : rows.items())
                into[key] = row;
        }
    }
    return all.dump();
}

// Empty pieces are dropped: "a||b" gives "a" from 0, nothing at 2 and "b" from 3; `at` then
// becomes 5, past the size of 4, and the loop ends.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= s.size()) {
        size_t end = s.find(sep, at);
        if (end == std::string::npos) end = s.size();
        if (end > at) out.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return out;
}
} // namespace

std::filesystem::path BattleWorld::overlayRoot() {
    return std::filesystem::path(NW_TEST_DATA) / "battle";
}

std::vector<std::filesystem::path> BattleWorld::assetRoots() {
    std::vector<std::filesystem::path> roots{NW_ASSETS_DIR};
    for (const std::string& r : split(NW_GENERATED_ASSET_ROOTS, '|'))
        roots.emplace_back(r);
    roots.push_back(overlayRoot());
    return roots;
}

bool BattleWorld::start(const Options& options) {
    // Loose files from every root; the resource loader reads them without bundles.
    engine_.service<plat::AssetService>();
    plat::AssetStore::use(std::make_shared<plat::AssetDatabase>(assetRoots()));
    AssetBundleManager::setSimulation(true);
    // Atlases by tag, as the splash scene installs them.
    engine_.service<plat::SpriteAtlases>().registry.setRequestHandler([](const std::string& tag) {
        std::string key = "Assets/Game/res/spriteatlas/" + tag + ".spriteatlas";
        ResLoader::loadRes<plat::SpriteAtlas>(key, [tag](std::shared_ptr<plat::SpriteAtlas> atlas) {
            // The load may end in a later frame, so the engine is looked up at that moment, and
            // nothing is resolved when there is none.
            if (plat::Engine* e = plat::Engine::current())
                e->service<plat::SpriteAtlases>().registry.resolve(tag, std::move(atlas));
        });
    });

    CfgLoader::reset();
    bool cfgDone = false;
    if (options.shippedConfig) {
        configLoaded_ = CfgLoader::initFromFile(
            (std::filesystem::path(NW_ASSETS_DIR) / "Game/cfg/allCfgDb.json").string());
        cfgDone = true;
    } else {
        CfgLoader::TextSource before = CfgLoader::textSource;
        CfgLoader::textSource = [](const std::string&, std::function<void(const std::string*)> done) {
            // `done` gets a pointer to this local, so the text is valid only while that call runs.
            const std::string text = fixtureConfigText();
            done(&text);
        };
        CfgLoader::init([this, &cfgDone](bool ok) {
            configLoaded_ = ok;
            cfgDone = true;
        });
        CfgLoader::textSource = std::move(before);
    }
    registerBattleComponents();
    registerBattleClasses();
    ResLoader::loadSceneAsync(kMainScene, [this] { sceneLoaded_ = true; });
    // cfgDone tells that loading ended, configLoaded_ how it went, so a failed configuration does
    // not use up the wait. The cap of 120 frames is two seconds of engine time at kDt.
    stepUntil([&] { return cfgDone && sceneLoaded_; }, 120);

    BattleLayers::apply();
    plat::Physics2D::get().setGravity({0, 0});
    if (!configLoaded_) plat::Log::error("BattleWorld: the configuration did not load");
    if (!sceneLoaded_) plat::Log::error("BattleWorld: the scene {} did not load", kMainScene);
    return configLoaded_ && sceneLoaded_;
}

void BattleWorld::step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_.frame(kDt);
}

std::unique_ptr<GameMap> BattleWorld::buildMap(const std::string& mapId) {
    std::vector<std::string> keys{GameMap::kTile};
    // Map "2" takes its four library parts without looking up a row, which makes five keys with
    // the tile. An id without a row loads the tile alone.
    if (mapId == "2") {
        keys.insert(keys.end(),
                    {GameMap::kLibrary1, GameMap::kLibrary2, GameMap::kLibraryTop, GameMap::kLibraryBottom});
    } else if (const db_d::map_db* row = db::get_map_db(mapId)) {
        for (const std::string* k : {&row->bgName, &row->mapRes})
            if (!k->empty()) keys.push_back(*k);
    }
    // Counts loads still open. The callback ignores the handle it gets, so this waits for answers
    // and does not check what was loaded.
    int pending = static_cast<int>(keys.size());
    for (const std::string& k : keys)
        ResLoader::loadResHandle(k, std::string(), [&pending](const plat::AssetHandle&) { --pending; });
    if (!stepUntil([&] { return pending == 0; }, 120)) {
        plat::Log::error("BattleWorld: the assets of map {} did not load", mapId);
        return nullptr;
    }
    // The path layer's rock atlas comes by request; let it arrive before the first picture.
    auto map = std::make_unique<GameMap>(&camera(), mapId);
    step(2);
    return map;
}

plat::Camera& BattleWorld::camera() {
    if (plat::Camera* c = plat::Camera::main()) return *c;
    plat::SceneObject* o = engine_.world().createObject("MainCamera");
    o->transform().setPosition({0, 0, -10});
    auto* c = o->addComponent<plat::Camera>();
    c->orthographicSize = 5;
    return *c;
}

plat::Color32 BattleWorld::pixel(int x, int y) {
    // Asked for ahead of the step, so that the renderer is there when the frame to be read back is
    // drawn.
    engine_.service<plat::Renderer>();
    step();
    return engine_.service<plat::Renderer>().video().readScreen()->pixel(x, y);
}

// The camera's y runs up from the bottom edge, so it is flipped: at a height of 720, a y of 100
// becomes 620.
plat::Vec2 BattleWorld::screenPixelOf(plat::Vec2 world) {
    plat::Vec3 s = camera().worldToScreenPoint({world.x, world.y, 0});
    auto size = engine_.service<plat::Renderer>().video().size();
    return {s.x, static_cast<float>(size.y) - s.y};
}

// False both when no picture could be read back and when writing it failed.
bool BattleWorld::savePng(const std::string& path) {
    engine_.service<plat::Renderer>();
    step();
    auto shot = engine_.service<plat::Renderer>().video().readScreen();
    return shot && shot->savePng(path);
}

} // namespace nwtest
