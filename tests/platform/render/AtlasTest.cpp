/*
 * Tests the way from a JSON atlas description to sprites that are looked up by name. Parsing gets
 * its texture through a loader callback, and the media decoder passes that callback a path worked
 * out from the atlas's own key. In the registry a lookup under an unknown tag calls the request
 * handler, and the tag stays pending until resolve supplies an atlas or null. The last test goes
 * through the decoder table, which registerMediaDecoders fills first.
 */
#include <gtest/gtest.h>

#include "platform/render/Sprite.h"

namespace plat {
namespace {

// "icon" leaves out pivot and border and "btn" leaves out ppu, so one description covers both
// given and default values.
const char* kAtlas = R"({"texture":"ui.png","sprites":[
  {"name":"btn","rect":[0,0,32,16],"pivot":[0.5,0],"border":[4,4,4,4]},
  {"name":"icon","rect":[32,0,16,16],"ppu":50}]})";

// Null for any name but ui.png is what drives the "not found" case below. The 64x16 size holds
// both rects, as icon ends at x = 48.
TexturePtr loadTex(const std::string& n) { return n == "ui.png" ? Texture::solid(64, 16, {}, n) : nullptr; }

TEST(SpriteAtlas, ParsesSpritesByName) {
    auto a = SpriteAtlas::parse("ui", kAtlas, loadTex);
    ASSERT_TRUE(a);
    SpritePtr b = a->sprite("btn");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->rect, (Rect{0, 0, 32, 16}));
    EXPECT_EQ(b->pivot, (Vec2{0.5f, 0}));
    EXPECT_EQ(b->border, (SpriteBorder{4, 4, 4, 4}));
    EXPECT_FLOAT_EQ(b->pixelsPerUnit, 100);
    EXPECT_FLOAT_EQ(a->sprite("icon")->pixelsPerUnit, 50);
    // Compares pointers: the sprites share the atlas's texture and hold no copy of it.
    EXPECT_EQ(a->sprite("icon")->texture, a->texture());
    EXPECT_EQ(a->sprite("none"), nullptr);
}

TEST(SpriteAtlas, BadDescriptionsNameTheProblem) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"[]", "not a JSON object"},
        {R"({"sprites":[]})", "\"texture\" missing"},
        {R"({"texture":"gone.png","sprites":[]})", "texture 'gone.png' not found"},
        {R"({"texture":"ui.png","sprites":[{"name":"a","rect":[1,2]}]})", "sprites[0]: bad \"rect\""},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(SpriteAtlas::parse("t", c.json, loadTex, &err), nullptr);
        // Matches a substring, so the parser may put more text around the message.
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

TEST(SpriteAtlas, TextureSpriteIsFullRectWithCentredPivot) {
    auto s = Sprite::fromTexture(Texture::solid(40, 20, {}, "t"));
    EXPECT_EQ(s->rect, (Rect{0, 0, 40, 20}));
    EXPECT_EQ(s->pivot, (Vec2{0.5f, 0.5f}));
    // 40x20 pixels at 100 pixels per unit give 0.4 by 0.2 world units.
    EXPECT_EQ(s->worldSize(), (Vec2{0.4f, 0.2f}));
}

TEST(AtlasRegistry, UnknownTagAsksOnceAndDrawsNothingUntilResolved) {
    AtlasRegistry reg;
    std::vector<std::string> asked;
    reg.setRequestHandler([&](const std::string& tag) { asked.push_back(tag); });
    EXPECT_EQ(reg.sprite("ui", "btn"), nullptr);
    // The tag is already pending, so this second lookup returns null without calling the handler
    // again.
    EXPECT_EQ(reg.sprite("ui", "btn"), nullptr);
    // find asks for an unknown tag just as sprite does, which is where the "fx" entry in asked
    // comes from.
    EXPECT_EQ(reg.find("fx"), nullptr);
    EXPECT_EQ(reg.state("ui"), AtlasRegistry::State::Pending);
    reg.resolve("ui", SpriteAtlas::parse("ui", kAtlas, loadTex));
    EXPECT_NE(reg.sprite("ui", "btn"), nullptr);
    // Resolving with null records the tag as Missing. That is an answer too, so the two lookups
    // below do not ask again.
    reg.resolve("fx", nullptr);
    EXPECT_EQ(reg.find("fx"), nullptr);
    EXPECT_EQ(reg.find("fx"), nullptr);
    EXPECT_EQ(reg.state("fx"), AtlasRegistry::State::Missing);
    EXPECT_EQ(asked, (std::vector<std::string>{"ui", "fx"}));
}

TEST(AtlasRegistry, HandlerMayAnswerAtOnce) {
    AtlasRegistry reg;
    int calls = 0;
    reg.setRequestHandler([&](const std::string& tag) {
        ++calls;
        // Resolves while the first lookup is still running. That lookup has to read the registry
        // again after the handler returns, or it would give null here.
        reg.resolve(tag, SpriteAtlas::parse(tag, kAtlas, loadTex));
    });
    EXPECT_NE(reg.sprite("ui", "icon"), nullptr);
    EXPECT_NE(reg.sprite("ui", "btn"), nullptr);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace plat

#include "platform/render/MediaDecoders.h"

namespace plat {
namespace {

TEST(MediaDecoders, AtlasFindsItsTextureNextToIt) {
    std::string seen;
    std::string json = kAtlas;
    auto a = media::decodeSpriteAtlas(std::vector<uint8_t>(json.begin(), json.end()), "Assets/Game/ui/main.spriteatlas",
                                      [&](const std::string& k) {
                                          seen = k;
                                          return Texture::solid(64, 16, {}, k);
                                      });
    ASSERT_TRUE(a);
    // The directory of the atlas key is put before the texture name: "Assets/Game/ui/" plus
    // "ui.png". The tag is the file name without its extension.
    EXPECT_EQ(seen, "Assets/Game/ui/ui.png");
    EXPECT_EQ(a->tag(), "main");
    EXPECT_EQ(media::decodeAudio({'x'}, "a.ogg"), nullptr);
    EXPECT_EQ(media::decodeTexture({'x'}, "a.png"), nullptr);
    auto png = Texture::solid(3, 2, {1, 2, 3, 4})->encodePng();
    SpritePtr s = media::decodeSprite(png, "Assets/Game/a.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rect, (Rect{0, 0, 3, 2}));
    EXPECT_EQ(s->texture->name(), "Assets/Game/a.png");
}

} // namespace
} // namespace plat

#include "platform/assets/AssetDecoders.h"

namespace plat {
namespace {

TEST(MediaDecoders, AreInstalledForTheStoreKinds) {
    registerMediaDecoders();
    auto png = Texture::solid(2, 2, {9, 8, 7, 255})->encodePng();
    auto tex = AssetDecoders::decode(AssetKind::Texture, png, "Assets/Game/t.png").get<Texture>();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->pixel(1, 1), (Color32{9, 8, 7, 255}));
    auto clip = AssetDecoders::decode(AssetKind::Audio, {'O', 'g', 'g', 'S'}, "Assets/Game/sound/a.ogg").get<AudioClip>();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "Assets/Game/sound/a.ogg");
    // The name ends in .ogg, yet the result is empty: the leading bytes decide, and the clip above
    // needed no more than the four bytes "OggS".
    EXPECT_FALSE(AssetDecoders::decode(AssetKind::Audio, {'<', 'x'}, "Assets/Game/sound/b.ogg"));
}

} // namespace
} // namespace plat
