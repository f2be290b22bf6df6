/*
 * Packs a small content tree, written to a temporary folder, and checks the manifest, the bundle
 * files on disk and what can be loaded back from them. The fixture writes the content, packs it
 * and writes the bundles before each of its tests, so they start from the same `result` and the
 * same "bundles" folder. Some tests then change files and pack again, or damage a bundle, and
 * compare with that start state. The last test leaves the fixture aside and checks the bundles
 * which the build itself made.
 */
#include <gtest/gtest.h>

#include "AssetTestUtil.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/BundlePacker.h"

namespace plat::test {
namespace {

// A small content tree: a template in one folder naming a texture in another, an atlas with a
// texture beside it in a per-file folder, a config table, and a sound.
void writeContent(const std::filesystem::path& root) {
    // Paths below the content root become keys with "Assets/" in front, so the sprite named here
    // is the file written as Game/res/sprite/shop.png. That match is what makes the prefab bundle
    // depend on the sprite bundle.
    writeFile(root / "Game/res/prefab/Shop.prefab",
              R"({"format":"tpl/1","root":{"name":"Shop","components":[{"type":"SpriteRenderer",)"
              R"("props":{"sprite":{"asset":"Assets/Game/res/sprite/shop.png","kind":"Texture"}}}]}})");
    writeFile(root / "Game/res/prefab/Tile.prefab", R"({"format":"tpl/1","root":{"name":"Tile"}})");
    // The length is given by hand and must follow the text: 8 signature bytes plus the 6 of
    // "-shop-" make 14. No picture data follows the PNG signature, so tests can compare these
    // bytes but can't count on a decoded image.
    writeFile(root / "Game/res/sprite/shop.png", std::string("\x89PNG\r\n\x1a\n-shop-", 14));
    writeFile(root / "Game/res/spriteatlas/icons.spriteatlas", R"({"texture":"icons.png","sprites":[]})");
    writeFile(root / "Game/res/spriteatlas/icons.png", std::string("\x89PNG\r\n\x1a\n-icons-", 15));
    // A table naming a template: the game loads it on its own, so no dependency.
    writeFile(root / "Game/cfg/allCfgDb.json",
              R"({"tables":{"a":[1,2,3],"shop":"Assets/Game/res/prefab/Shop.prefab"}})");
    writeFile(root / "Game/sound/btn.ogg", "OggS-fake");
}

// Holds the pack result of the shared content tree. `result` keeps describing the first pack, even
// after a test has changed files and packed again.
class Packer : public AssetTest {
  protected:
    void SetUp() override {
        AssetTest::SetUp();
        writeContent(tmp / "assets");
        result = BundlePacker::pack({tmp / "assets"}, PackRules::defaults());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // manifest and the files without checking them again.
        ASSERT_TRUE(result.ok);
        ASSERT_TRUE(BundlePacker::writeBundles(result, tmp / "bundles"));
    }
    // Turns a base name, the lower-case path joined with underscores, into the full name that
    // carries the content hash. An unknown base gives "?", which makes a comparison fail with a
    // readable value instead of reading an empty optional.
    std::string full(const std::string& base) { return result.manifest.fullNameOf(base).value_or("?"); }
    PackResult result;
};

TEST_F(Packer, TemplateNamingATextureInAnotherFolderDependsOnItsBundle) {
    const std::string prefab = full("assets_game_res_prefab");
    const std::string sprite = full("assets_game_res_sprite");
    // Shop.prefab brings in the sprite bundle. Tile.prefab lies in the same bundle and names
    // nothing, so the list has one entry. The full list is the same as the direct one because the
    // sprite bundle has no dependencies to add.
    EXPECT_EQ(result.manifest.getDirectDependencies(prefab), std::vector<std::string>{sprite});
    EXPECT_EQ(result.manifest.getAllDependencies(prefab), std::vector<std::string>{sprite});
    EXPECT_TRUE(result.manifest.getDirectDependencies(sprite).empty());
    EXPECT_TRUE(result.manifest.getDirectDependencies(full("assets_game_cfg")).empty());
    // The atlas names its texture relative to its folder; both have bundles of their own.
    EXPECT_EQ(result.manifest.getDirectDependencies(full("assets_game_res_spriteatlas_icons_spriteatlas")),
              std::vector<std::string>{full("assets_game_res_spriteatlas_icons_png")});
    // Every asset that the content names was also packed, so there is nothing to warn about.
    EXPECT_TRUE(result.warnings.empty());
}

TEST_F(Packer, ManifestOnDiskListsEveryBundleWithItsHash) {
    auto json = readFileText(tmp / "bundles/StreamingAssets.json");
    auto m = BundleManifest::parseJson(json);
    ASSERT_TRUE(m);
    // The manifest is written twice, as plain JSON and inside a bundle file without an extension.
    // Both must give the same JSON text, character for character.
    auto fromBundle = BundleManifest::fromBytes(bytesOf(readFileText(tmp / "bundles/StreamingAssets")));
    ASSERT_TRUE(fromBundle);
    EXPECT_EQ(fromBundle->toJson(), json);
    // Seven files make six bundles: the two prefabs share one, the sprite, cfg and sound folders
    // have one each, and the atlas folder gives one for each of its two files.
    EXPECT_EQ(m->allBundles().size(), 6u);
    for (const std::string& name : m->allBundles()) {
        SCOPED_TRACE(name);
        std::string bytes = readFileText(tmp / "bundles" / name);
        // The hash is the CRC-32 of the whole bundle file as it lies on disk, not only of the
        // assets inside.
        EXPECT_EQ(m->hashOf(name), crc32Of(bytes.data(), bytes.size()));
        // Taking the suffix off and building it again from the file's bytes must give the same
        // name, which shows that name and content belong together.
        EXPECT_EQ(name, withContentSuffix(*stripContentSuffix(name), crc32Of(bytes.data(), bytes.size())));
    }
}

TEST_F(Packer, PackingIsStableAndReplacesOldBundles) {
    auto again = BundlePacker::pack({tmp / "assets"}, PackRules::defaults());
    // Equal JSON means equal names and hashes, so nothing that varies between two runs over the
    // same files may get into the bundles.
    EXPECT_EQ(again.manifest.toJson(), result.manifest.toJson());

    writeFile(tmp / "assets/Game/cfg/allCfgDb.json", R"({"tables":{"a":[4]}})");
    auto changed = BundlePacker::pack({tmp / "assets"}, PackRules::defaults());
    ASSERT_TRUE(BundlePacker::writeBundles(changed, tmp / "bundles"));
    // `result` is still the first pack, so this is the name from before the change.
    const std::string oldCfg = full("assets_game_cfg");
    const std::string newCfg = *changed.manifest.fullNameOf("assets_game_cfg");
    EXPECT_NE(oldCfg, newCfg);
    // Changed content gets a new file name, so writing alone would leave the old file beside the
    // new one. writeBundles has to remove it.
    EXPECT_FALSE(std::filesystem::exists(tmp / "bundles" / oldCfg));
    EXPECT_TRUE(std::filesystem::exists(tmp / "bundles" / newCfg));
    // Only the bundle whose content changed gets a new name; the prefab bundle keeps its own,
    // although the changed table used to name Shop.prefab.
    EXPECT_EQ(*changed.manifest.fullNameOf("assets_game_res_prefab"), full("assets_game_res_prefab"));
}

TEST_F(Packer, LaterRootsOverrideKeysAndAMissingRootIsSkipped) {
    writeFile(tmp / "extra/Game/fgui/font/arial_btg.ttf", "font-bytes");
    writeFile(tmp / "extra/Game/cfg/allCfgDb.json", "{}");
    // The order of the roots matters: both "assets" and "extra" hold allCfgDb.json, and the later
    // one wins. "nowhere" is not created, and the pack must still succeed.
    auto r = BundlePacker::pack({tmp / "assets", tmp / "nowhere", tmp / "extra"}, PackRules::defaults());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.manifest.hasBaseName("assets_game_fgui_font_arial_btg_ttf"));
    // Goes to a folder of its own, so the bundles from SetUp stay as they were.
    ASSERT_TRUE(BundlePacker::writeBundles(r, tmp / "b2"));
    BundleAssetSource src(tmp / "b2", r.manifest);
    // Reads through the bundle source, so this proves that the overriding bytes were really packed
    // and not only listed.
    EXPECT_EQ(src.readBytes("Assets/Game/cfg/allCfgDb.json"), bytesOf("{}"));
}

TEST_F(Packer, MirrorUsesTheServerLayout) {
    // generic_string gives forward slashes on every platform, so the expected text holds
    // everywhere.
    EXPECT_EQ(BundlePacker::mirrorDir("/srv").generic_string(),
              "/srv/h5_games_res/game407/android/StreamingAssets");
}

TEST_F(Packer, ACorruptedBundleIsRefusedByItsHash) {
    const std::string cfg = full("assets_game_cfg");
    std::string bytes = readFileText(tmp / "bundles" / cfg);
    // One flipped bit leaves the size as it was, and a CRC-32 always changes with a single bit, so
    // the refusal must come from the hash.
    bytes[bytes.size() / 2] ^= 0x01; // a byte of the data: the index still parses
    writeFile(tmp / "bundles" / cfg, bytes);

    BundleAssetSource src(tmp / "bundles", result.manifest);
    EXPECT_FALSE(src.openBundle(cfg));
    EXPECT_TRUE(log.has(LogLevel::Warn, "does not match its hash"));
    auto req = src.loadAsync("Assets/Game/cfg/allCfgDb.json", AssetKind::Text);
    frames(2);
    // A load from a refused bundle still completes after the usual two frames, with no asset.
    // Callers that wait for isDone are not left hanging.
    ASSERT_TRUE(req->isDone());
    EXPECT_FALSE(req->asset());
    // A bundle that depends on a refused one is not used either.
    std::string sprite = readFileText(tmp / "bundles" / full("assets_game_res_sprite"));
    // The prefab bundle itself stays intact here. Only the sprite bundle it depends on is damaged,
    // so the refusal below comes through the dependency.
    sprite.back() ^= 0x01;
    writeFile(tmp / "bundles" / full("assets_game_res_sprite"), sprite);
    EXPECT_FALSE(src.openBundle(full("assets_game_res_prefab")));
}

// Runs the same requests against the loose files and the bundles and expects the same answers,
// bytes, completion frame and order, so that a game can switch between the two modes without
// noticing. The last key names no file, which covers the failing load.
TEST_F(Packer, LooseAndBundleSourcesAgree) {
    AssetDatabase loose(tmp / "assets");
    BundleAssetSource packed(tmp / "bundles", result.manifest);
    const std::pair<const char*, AssetKind> keys[] = {
        {"Assets/Game/res/prefab/Shop.prefab", AssetKind::Template},
        {"Assets/Game/res/sprite/shop.png", AssetKind::Texture},
        {"Assets/Game/res/spriteatlas/icons.spriteatlas", AssetKind::SpriteAtlas},
        {"Assets/Game/cfg/allCfgDb.json", AssetKind::Text},
        {"Assets/Game/sound/btn.ogg", AssetKind::Audio},
        {"Assets/Game/cfg/missing.json", AssetKind::Text},
    };
    std::vector<std::string> order;
    std::vector<std::pair<AssetRequestPtr, AssetRequestPtr>> reqs;
    for (const auto& [key, kind] : keys) {
        EXPECT_EQ(loose.exists(key), packed.exists(key)) << key;
        EXPECT_EQ(loose.readBytes(key), packed.readBytes(key)) << key;
        auto a = loose.loadAsync(key, kind);
        auto b = packed.loadAsync(key, kind);
        a->onCompleted([&order](AssetRequest& r) { order.push_back("loose " + r.key()); });
        b->onCompleted([&order](AssetRequest& r) { order.push_back("bundle " + r.key()); });
        reqs.emplace_back(a, b);
    }
    // No request may complete in the first frame, not even the one for the missing file; all of
    // them complete in the second.
    frames(1);
    EXPECT_TRUE(order.empty());
    frames(1);
    ASSERT_EQ(order.size(), 2 * std::size(keys));
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        auto& [a, b] = reqs[i];
        SCOPED_TRACE(a->key());
        // Completions keep the order of the requests across both sources. The loop above asked
        // loose first and then bundle for each key, so key 0 fills places 0 and 1, and key 5 fills
        // 10 and 11.
        EXPECT_EQ(order[2 * i], "loose " + a->key());
        EXPECT_EQ(order[2 * i + 1], "bundle " + a->key());
        EXPECT_EQ(static_cast<bool>(a->asset()), static_cast<bool>(b->asset()));
        // Bytes and names are compared only where the loose asset is a TextAsset; for the others
        // it is enough that both sides have an asset or both have none.
        if (auto ta = a->get<TextAsset>()) {
            auto tb = b->get<TextAsset>();
            ASSERT_TRUE(tb);
            EXPECT_EQ(ta->bytes, tb->bytes);
            EXPECT_EQ(ta->name, tb->name);
        }
    }
    // Both sides could also agree by wrongly finding something, so the missing file is checked on
    // its own.
    EXPECT_FALSE(reqs.back().first->asset());
}

// The build packs assets/ into the build tree and installs the manifest as a built-in resource.
TEST(PackedBuild, BuildTreeHoldsTheBundlesAndTheBuiltInManifest) {
    const std::filesystem::path build = NW_BUILD_DIR;
    auto resource = readFileText(build / "resources/StreamingAssets.bytes");
    auto m = BundleManifest::fromBytes(bytesOf(resource));
    ASSERT_TRUE(m) << "the build did not pack the assets";
    // The built-in copy and the one beside the bundles must be the same bytes, or the names and
    // hashes in the program would not fit the files.
    EXPECT_EQ(readFileText(build / "bundles/StreamingAssets"), resource);
    BundleAssetSource src(build / "bundles", *m);
    // Opening checks the hash, so a bundle left over from another build fails here.
    for (const std::string& name : m->allBundles())
        EXPECT_TRUE(src.openBundle(name)) << name;
    // Scans the source folder as it is now. A file added since the assets were last packed has a
    // key that the bundles lack, and fails.
    auto loose = BundlePacker::scan(NW_ASSETS_DIR, PackRules::defaults());
    for (const auto& [key, path] : loose)
        EXPECT_TRUE(src.exists(key)) << key;
}

} // namespace
} // namespace plat::test
