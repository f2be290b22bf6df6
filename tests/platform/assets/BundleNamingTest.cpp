/*
 * Checks how asset keys turn into bundle names, entry names and asset kinds, and that the packer
 * applies these rules to real folders. The naming functions are tested on tables of literal cases.
 * The packer test writes files, packs them and compares the outcome with a table of base names.
 * Full names end in a checksum of the packed bytes, so they are computed from the result instead
 * of being written into the table.
 */
#include <gtest/gtest.h>

#include "AssetTestUtil.h"
#include "platform/assets/AssetKind.h"
#include "platform/assets/BundlePacker.h"

namespace plat::test {
namespace {

// The names expected for one key: the folder bundle drops the file name, the file bundle keeps it
// together with its extension, and the entry is the file name without extension. All three are in
// lower case.
struct NameCase {
    const char* key;
    const char* folderBundle;
    const char* fileBundle;
    const char* entry;
};

TEST(BundleNaming, FolderAndFileNamesFollowTheKey) {
    const NameCase cases[] = {
        {"Assets/Game/fgui/base/base_fui.bytes", "assets_game_fgui_base",
         "assets_game_fgui_base_base_fui_bytes", "base_fui"},
        {"Assets/Game/fgui/font/arial_btg.ttf", "assets_game_fgui_font",
         "assets_game_fgui_font_arial_btg_ttf", "arial_btg"},
        {"Assets/Game/cfg/allCfgDb.json", "assets_game_cfg", "assets_game_cfg_allcfgdb_json", "allcfgdb"},
        // Spaces and dots in folders become "_"; in the file name only dots do.
        {"Assets/Game/My Art/v1.2/Hero.Big.PNG", "assets_game_my_art_v1_2",
         "assets_game_my_art_v1_2_hero_big_png", "hero.big"},
        {"Assets/Game/sound/btn click.ogg", "assets_game_sound", "assets_game_sound_btn click_ogg",
         "btn click"},
        {"Assets\\Game\\win\\a.txt", "assets_game_win", "assets_game_win_a_txt", "a"},
        {"Assets/Game/res/prefab/map/Shop.prefab", "assets_game_res_prefab_map",
         "assets_game_res_prefab_map_shop_prefab", "shop"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(folderBundleName(c.key), c.folderBundle);
        EXPECT_EQ(fileBundleName(c.key), c.fileBundle);
        // Only the last extension is cut off, so Hero.Big.PNG gives hero.big.
        EXPECT_EQ(assetEntryName(c.key), c.entry);
    }
}

TEST(BundleNaming, ContentSuffixSplitsAtTheLastUnderscore) {
    // The suffix is the 32-bit hash as eight hex digits. Cutting at the last underscore leaves the
    // underscores of the base name alone.
    EXPECT_EQ(withContentSuffix("assets_game_cfg", 0x1a2b3c4d), "assets_game_cfg_1a2b3c4d");
    EXPECT_EQ(stripContentSuffix("assets_game_cfg_1a2b3c4d"), "assets_game_cfg");
    EXPECT_EQ(stripContentSuffix("a_00000000"), "a");
    EXPECT_EQ(stripContentSuffix("_00000000"), std::nullopt); // "_" at position 0
    EXPECT_EQ(stripContentSuffix("nounderscore"), std::nullopt);
}

TEST(BundleNaming, KindsComeFromTheExtension) {
    // Case does not matter, as .JPG shows, and a key without an extension counts as Text.
    const std::pair<const char*, AssetKind> cases[] = {
        {"a/b.png", AssetKind::Texture},
        {"a/b.JPG", AssetKind::Texture},
        {"a/b.spriteatlas", AssetKind::SpriteAtlas},
        {"a/b.ogg", AssetKind::Audio},
        {"a/b.prefab", AssetKind::Template},
        {"a/b.scene", AssetKind::Scene},
        {"a/b.ttf", AssetKind::Font},
        {"a/b.mat", AssetKind::Material},
        {"a/b.controller", AssetKind::AnimatorController},
        {"a/b_fui.bytes", AssetKind::Text},
        {"a/b.json", AssetKind::Text},
        {"a/noext", AssetKind::Text},
    };
    for (const auto& [key, kind] : cases)
        EXPECT_EQ(assetKindForKey(key), kind) << key;
}

// The packer's bundle for each key, with the default rules: one bundle per folder, except the
// folders whose files the game loads one by one.
TEST(BundleNaming, PackerNamesEveryBundleByTheRules) {
    TempDir tmp;
    // The font, sound and spriteatlas files each get a bundle of their own, and sound/bgm shows
    // that the rule for sound reaches into subfolders. The other files share one bundle per
    // folder: both cfg files end up in assets_game_cfg.
    const std::pair<const char*, const char*> cases[] = {
        {"Game/cfg/allCfgDb.json", "assets_game_cfg"},
        {"Game/cfg/skill_data.json", "assets_game_cfg"},
        {"Game/fgui/base/base_fui.bytes", "assets_game_fgui_base"},
        {"Game/fgui/base/base_atlas0.png", "assets_game_fgui_base"},
        {"Game/fgui/font/arial_btg.ttf", "assets_game_fgui_font_arial_btg_ttf"},
        {"Game/sound/btn.ogg", "assets_game_sound_btn_ogg"},
        {"Game/sound/bgm/main theme.ogg", "assets_game_sound_bgm_main theme_ogg"},
        {"Game/res/spriteatlas/ui.icons.spriteatlas", "assets_game_res_spriteatlas_ui_icons_spriteatlas"},
        {"Game/res/Sprite Pack/v1.0/tushuguan_1.jpg", "assets_game_res_sprite_pack_v1_0"},
    };
    for (const auto& [rel, bundle] : cases)
        writeFile(tmp / rel, std::string("content of ") + rel);
    // Neither the Markdown file nor the file in the dot folder may be packed; either would raise
    // the key count checked below.
    writeFile(tmp / "Game/res/NOTES.md", "left out");
    writeFile(tmp / "Game/.hidden/x.png", "left out");

    PackResult r = BundlePacker::pack({tmp.path()}, PackRules::defaults());
    ASSERT_TRUE(r.ok);
    // Finds the bundle that holds a key. The pointers refer into r.bundles, which must not change
    // while the map is in use.
    std::map<std::string, const PackedBundle*> byKey;
    for (const PackedBundle& b : r.bundles)
        for (const PackedAsset& a : b.assets)
            byKey[a.key] = &b;
    // Equal counts, together with the lookup of each key below, mean that exactly the listed files
    // were packed.
    EXPECT_EQ(byKey.size(), std::size(cases));
    for (const auto& [rel, bundle] : cases) {
        std::string key = std::string("Assets/") + rel;
        SCOPED_TRACE(key);
        ASSERT_TRUE(byKey.count(key));
        const PackedBundle& b = *byKey[key];
        EXPECT_EQ(b.baseName, bundle);
        // The suffix is the CRC of the finished bundle bytes, so different content leads to a
        // different full name.
        EXPECT_EQ(b.fullName, withContentSuffix(bundle, crc32Of(b.bytes)));
        EXPECT_EQ(r.manifest.fullNameOf(bundle), b.fullName);
        EXPECT_EQ(r.manifest.hashOf(b.fullName), crc32Of(b.bytes));
    }
}

TEST(BundleNaming, RulesFileNamesSeparateFoldersAndExclusions) {
    auto rules = PackRules::parseJson(
        R"({"separate":["Assets/Game/a","Assets/Game/b/**"],"exclude":["*.txt","x.bin"]})");
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->isSeparateFolder("Assets/Game/a"));
    EXPECT_FALSE(rules->isSeparateFolder("Assets/Game/a/sub"));
    EXPECT_TRUE(rules->isSeparateFolder("Assets/Game/b"));
    EXPECT_TRUE(rules->isSeparateFolder("Assets/Game/b/sub/deeper"));
    // The pattern for b stops at a folder boundary, so a sibling that merely begins with the same
    // letter does not match.
    EXPECT_FALSE(rules->isSeparateFolder("Assets/Game/bb"));
    EXPECT_TRUE(rules->isExcluded("notes.txt"));
    EXPECT_TRUE(rules->isExcluded("x.bin"));
    EXPECT_FALSE(rules->isExcluded("y.bin"));
    // separate must be a list; a single string makes the whole rules text invalid.
    EXPECT_FALSE(PackRules::parseJson(R"({"separate":"Assets"})"));
}

} // namespace
} // namespace plat::test
