/*
 * Checks the timing, order, failures and ownership of asynchronous loads from bundles and loose
 * folders, with a few key, manifest and packing rules at the end. The load tests advance time
 * through the fixture's frames(n), which polls the shared AssetQueue n times, so a request stays
 * pending until the test polls. By default the first poll leaves a request pending and the second
 * completes it and runs its callbacks. Loaded objects belong to their bundle or source, and
 * handles read null once that owner releases them or is destroyed.
 */
#include <gtest/gtest.h>

#include "AssetTestUtil.h"
#include "platform/assets/AssetBundle.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/BundlePacker.h"

namespace plat::test {
namespace {

// Stands in for a decoded texture and records the key and byte count the decoder was given, so
// tests can check both without real image data.
struct FakeTexture {
    std::string key;
    std::size_t size = 0;
};

// Packs two stored entries and one for which compression is requested, then opens them from
// memory. The texture data is short text, so a test that wants a FakeTexture must call
// useFakeTextureDecoder first.
AssetBundlePtr sampleBundle() {
    BundleWriter w;
    w.add("Assets/Game/res/sprite/a.png", AssetKind::Texture, bytesOf("PNG-a"), false);
    w.add("Assets/Game/res/sprite/b.png", AssetKind::Texture, bytesOf("PNG-b"), false);
    w.add("Assets/Game/res/sprite/c.json", AssetKind::Text, bytesOf("{\"c\":3}"), true);
    return AssetBundle::openFromBytes(w.finish(), "assets_game_res_sprite_00000000");
}

// Replaces the decoder of the Texture kind for the whole process; the fixture's TearDown puts the
// earlier one back. "PNG-a" decodes to a FakeTexture of size 5, while "xx" gives null.
void useFakeTextureDecoder() {
    AssetDecoders::set<FakeTexture>(AssetKind::Texture, [](const Bytes& b, const std::string& key) {
        // The length is tested first, so b[0] is not read from empty data.
        if (b.size() < 3 || b[0] != 'P') return std::shared_ptr<FakeTexture>();
        return std::make_shared<FakeTexture>(FakeTexture{key, b.size()});
    });
}

TEST_F(AssetTest, ALoadCompletesInTheNextFrameNeverInsideTheCall) {
    auto bundle = sampleBundle();
    bool called = false;
    auto req = bundle->loadAssetAsync("c", AssetKind::Text);
    req->onCompleted([&](AssetRequest&) { called = true; });
    EXPECT_FALSE(req->isDone());
    EXPECT_FALSE(called);
    frames(1); // the async phase of the frame of the request
    EXPECT_FALSE(req->isDone());
    EXPECT_FALSE(called);
    EXPECT_EQ(req->progress(), 0.0f);
    frames(1);
    EXPECT_TRUE(req->isDone());
    EXPECT_TRUE(called);
    EXPECT_EQ(req->progress(), 1.0f);
    ASSERT_TRUE(req->get<TextAsset>());
    EXPECT_EQ(req->get<TextAsset>()->text(), "{\"c\":3}");
}

TEST_F(AssetTest, LoadsCompleteInRequestOrderAcrossSources) {
    writeFile(tmp / "Game/cfg/x.json", "x");
    AssetDatabase loose(tmp.path());
    auto bundle = sampleBundle();
    std::vector<std::string> order;
    auto note = [&](AssetRequest& r) { order.push_back(r.key()); };
    // Mixes two sources, an absent entry and both ways of naming an entry, so the common order has
    // to come from the shared queue. A failed load keeps its place too. key() gives the name as it
    // was requested, hence the bare "b" in the expected list.
    std::vector<AssetRequestPtr> reqs = {
        bundle->loadAssetAsync("b", AssetKind::Texture),
        loose.loadAsync("Assets/Game/cfg/x.json", AssetKind::Text),
        bundle->loadAssetAsync("missing", AssetKind::Text),
        bundle->loadKeyAsync("Assets/Game/res/sprite/a.png", AssetKind::Texture),
    };
    for (auto& r : reqs)
        r->onCompleted(note);
    frames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "Assets/Game/cfg/x.json", "missing",
                                               "Assets/Game/res/sprite/a.png"}));
}

TEST_F(AssetTest, ALoadStartedByACompletionWaitsForALaterFrame) {
    auto bundle = sampleBundle();
    AssetRequestPtr second;
    auto first = bundle->loadAssetAsync("a", AssetKind::Texture);
    // The callback runs in poll 2 and queues the second load there. Poll 3 leaves that load
    // pending and poll 4 completes it, so it gets the same two polls as any other request.
    first->onCompleted([&](AssetRequest&) { second = bundle->loadAssetAsync("b", AssetKind::Texture); });
    frames(2);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isDone());
    frames(1);
    EXPECT_FALSE(second->isDone());
    frames(1);
    EXPECT_TRUE(second->isDone());
}

TEST_F(AssetTest, ExtraFramesStretchEveryLoad) {
    AssetQueue::setExtraFrames(3);
    // The bundle is a temporary that is gone after this statement. The request still completes on
    // schedule, and only its timing is checked here.
    auto req = sampleBundle()->loadAssetAsync("a", AssetKind::Texture);
    // Three extra frames on top of the usual two move completion to poll 5, so poll 4 must still
    // find the request pending.
    frames(4);
    EXPECT_FALSE(req->isDone());
    frames(1);
    EXPECT_TRUE(req->isDone());
}

TEST_F(AssetTest, FailuresGiveNullAndAWarning) {
    auto bundle = sampleBundle();
    AssetDatabase loose(tmp.path());
    useFakeTextureDecoder();
    auto missingEntry = bundle->loadAssetAsync("nope", AssetKind::Texture);
    // The name exists only as a Text entry, and a request for Audio does not fall back to another
    // kind.
    auto wrongKind = bundle->loadAssetAsync("c", AssetKind::Audio);
    auto missingFile = loose.loadAsync("Assets/Game/none.png", AssetKind::Texture);
    auto outside = loose.loadAsync("Assets/../secret.txt", AssetKind::Text);
    // SetUp leaves the store without a source. The call still returns a request, which completes
    // with null like the other failures, so callers need no separate path.
    auto noSource = AssetStore::load("Assets/Game/cfg/x.json", AssetKind::Text);
    // Two bytes fail the fake decoder's length test, so this file is found and read but gives no
    // object.
    writeFile(tmp / "Game/bad.png", "xx");
    auto undecodable = loose.loadAsync("Assets/Game/bad.png", AssetKind::Texture);
    frames(2);
    for (auto& r : {missingEntry, wrongKind, missingFile, outside, noSource, undecodable}) {
        SCOPED_TRACE(r->key());
        EXPECT_TRUE(r->isDone());
        EXPECT_FALSE(r->asset());
        EXPECT_TRUE(log.has(LogLevel::Warn, "asset load failed: " + r->key()));
    }
    EXPECT_TRUE(log.has(LogLevel::Warn, "cannot decode Assets/Game/bad.png as Texture"));
}

TEST_F(AssetTest, DecodersMakeTypedObjectsAndOtherTypesReadNull) {
    useFakeTextureDecoder();
    auto bundle = sampleBundle();
    auto tex = bundle->loadAssetAsync("a", AssetKind::Texture);
    auto raw = bundle->loadAssetAsync("a", AssetKind::Text); // the same entry as bytes
    frames(2);
    ASSERT_TRUE(tex->get<FakeTexture>());
    // The request used the short name, but the decoder receives the full key of the entry.
    EXPECT_EQ(tex->get<FakeTexture>()->key, "Assets/Game/res/sprite/a.png");
    EXPECT_FALSE(tex->get<TextAsset>());
    ASSERT_TRUE(raw->get<TextAsset>());
    EXPECT_EQ(raw->get<TextAsset>()->text(), "PNG-a");
    // Objects are kept per entry and kind: one entry read as Texture and as Text counts as two.
    EXPECT_EQ(bundle->loadedCount(), 2u);
}

TEST_F(AssetTest, RepeatedLoadsShareOneObject) {
    auto bundle = sampleBundle();
    auto a = bundle->loadAssetAsync("c", AssetKind::Text);
    // The short name and the full key lead to the same entry and kind. The second request is
    // queued before the first has completed, and both still end with the same object.
    auto b = bundle->loadKeyAsync("Assets/Game/res/sprite/c.json", AssetKind::Text);
    frames(2);
    EXPECT_EQ(a->get<TextAsset>(), b->get<TextAsset>());
    EXPECT_EQ(bundle->loadedCount(), 1u);
}

TEST_F(AssetTest, UnloadWithObjectsInvalidatesEveryHandle) {
    auto bundle = sampleBundle();
    auto a = bundle->loadAssetAsync("a", AssetKind::Texture);
    auto c = bundle->loadAssetAsync("c", AssetKind::Text);
    frames(2);
    AssetHandle ha = a->asset(), hc = c->asset();
    ASSERT_TRUE(ha && hc);
    // Still queued when unload runs. It is not dropped but completes later with null and a
    // warning, so whoever waits for it gets an answer.
    auto pending = bundle->loadAssetAsync("b", AssetKind::Texture);
    bundle->unload(true);
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(ha.get<TextAsset>());
    EXPECT_EQ(bundle->loadedCount(), 0u);
    frames(2);
    EXPECT_TRUE(pending->isDone());
    EXPECT_FALSE(pending->asset());
    EXPECT_TRUE(log.has(LogLevel::Warn, "is unloaded"));
}

TEST_F(AssetTest, UnloadWithoutObjectsKeepsTheLoadedOnes) {
    auto bundle = sampleBundle();
    auto a = bundle->loadAssetAsync("a", AssetKind::Texture);
    frames(2);
    AssetHandle ha = a->asset();
    // Passing false keeps the loaded objects alive but closes the bundle to new loads, so the
    // later request for "b" completes with null.
    bundle->unload(false);
    EXPECT_TRUE(ha);
    auto later = bundle->loadAssetAsync("b", AssetKind::Texture);
    frames(2);
    EXPECT_FALSE(later->asset());
    bundle.reset(); // the bundle owns its objects
    EXPECT_FALSE(ha);
}

TEST_F(AssetTest, ABundleDestroyedBeforeTheLoadCompletesGivesNull) {
    auto bundle = sampleBundle();
    auto req = bundle->loadAssetAsync("a", AssetKind::Texture);
    // A queued request does not keep its bundle alive, yet it must still complete, or a caller
    // waiting for it would never continue.
    bundle.reset();
    frames(2);
    EXPECT_TRUE(req->isDone());
    EXPECT_FALSE(req->asset());
}

TEST_F(AssetTest, StoreLoadsThroughItsSourceAndUnloadAllReleases) {
    writeFile(tmp / "Game/cfg/skill_data.json", "[1,2]");
    AssetStore::use(std::make_shared<AssetDatabase>(tmp.path()));
    EXPECT_TRUE(AssetStore::exists("Assets/Game/cfg/skill_data.json"));
    EXPECT_FALSE(AssetStore::exists("Assets/Game/cfg/none.json"));
    auto req = AssetStore::load("Assets/Game/cfg/skill_data.json", AssetKind::Text);
    frames(2);
    AssetHandle h = req->asset();
    ASSERT_TRUE(h);
    EXPECT_EQ(h.get<TextAsset>()->text(), "[1,2]");
    // The object's name is the file name without folder and extension.
    EXPECT_EQ(h.get<TextAsset>()->name, "skill_data");
    // The source owns the object, so holding h does not keep it alive past this call.
    AssetStore::source()->unloadAll();
    EXPECT_FALSE(h);
}

TEST_F(AssetTest, ACallbackThatThrowsIsLoggedAndOthersStillRun) {
    auto bundle = sampleBundle();
    auto a = bundle->loadAssetAsync("a", AssetKind::Texture);
    auto b = bundle->loadAssetAsync("b", AssetKind::Texture);
    bool secondRan = false;
    // Both requests complete in the same poll, with a first. The exception therefore has to be
    // caught per callback, or b's callback would be skipped.
    a->onCompleted([](AssetRequest&) { throw std::runtime_error("boom"); });
    b->onCompleted([&](AssetRequest&) { secondRan = true; });
    frames(2);
    EXPECT_TRUE(secondRan);
    EXPECT_TRUE(log.has(LogLevel::Error, "boom"));
}

} // namespace
} // namespace plat::test

namespace plat::test {
namespace {

TEST_F(AssetTest, LaterLooseRootsWinPerKeyAndKeysCannotClimbOut) {
    writeFile(tmp / "a/Game/cfg/x.json", "from a");
    writeFile(tmp / "a/Game/cfg/only_a.json", "only a");
    writeFile(tmp / "b/Game/cfg/x.json", "from b");
    writeFile(tmp / "secret.txt", "no");
    // Later roots take priority. x.json exists in both and is read from b, while only_a.json is
    // absent from b and falls back to a.
    AssetDatabase db({tmp / "a", tmp / "b"});
    EXPECT_EQ(db.readBytes("Assets/Game/cfg/x.json"), bytesOf("from b"));
    EXPECT_EQ(db.readBytes("Assets/Game/cfg/only_a.json"), bytesOf("only a"));
    // secret.txt lies directly above both roots, so the two climbing keys would reach a real file
    // if the path were simply joined. The other keys lack the Assets/ prefix, name no file,
    // contain an empty segment or use backslashes.
    for (const char* key : {"Assets/../secret.txt", "Assets/Game/../../secret.txt", "Game/cfg/x.json",
                            "Assets/", "Assets//Game/cfg/x.json", "Assets/Game\\cfg\\x.json"})
        EXPECT_FALSE(db.exists(key)) << key;
}

TEST_F(AssetTest, BundleSourceOpensFromTheBuiltInManifestBytes) {
    writeFile(tmp / "assets/Game/cfg/a.json", "[1]");
    auto packed = BundlePacker::pack({tmp / "assets"}, PackRules::defaults());
    ASSERT_TRUE(BundlePacker::writeBundles(packed, tmp / "bundles"));
    // The manifest comes in as bytes and the folder supplies the bundle files. Bytes that do not
    // parse as a manifest give a null source.
    auto src = BundleAssetSource::open(tmp / "bundles", packed.manifest.toBundleBytes());
    ASSERT_TRUE(src);
    EXPECT_EQ(src->bundleOf("Assets/Game/cfg/a.json"), packed.bundles[0].fullName);
    EXPECT_FALSE(BundleAssetSource::open(tmp / "bundles", bytesOf("garbage")));
}

} // namespace
} // namespace plat::test

namespace plat::test {
namespace {

TEST_F(AssetTest, ALoadWhoseSourceIsGoneCompletesWithNull) {
    writeFile(tmp / "Game/cfg/x.json", "x");
    auto db = std::make_unique<AssetDatabase>(tmp.path());
    auto req = db->loadAsync("Assets/Game/cfg/x.json", AssetKind::Text);
    // The file is still on disk, so the null result comes from the destroyed source and not from a
    // missing file.
    db.reset();
    frames(2);
    EXPECT_TRUE(req->isDone());
    EXPECT_FALSE(req->asset());
}

TEST_F(AssetTest, AManifestWithoutHashesTakesThemFromTheSuffix) {
    // With no hash field, the hash is read as hex from the name's suffix: 0000abcd gives 0xabcd.
    // "plain" has no suffix, so its hash is 0 and it has no base name.
    auto m = BundleManifest::parseJson(R"({"bundles":{"assets_game_cfg_0000abcd":{"deps":[]},"plain":{}}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hashOf("assets_game_cfg_0000abcd"), 0xabcdu);
    EXPECT_EQ(m->hashOf("plain"), 0u);
    EXPECT_FALSE(m->hasBaseName("plain"));
}

TEST_F(AssetTest, TheResourcesFolderIsNotPacked) {
    // Only a resources folder directly under the content root is left out; the one below Game is
    // packed, which leaves a single key.
    writeFile(tmp / "resources/cConfig.json", "{}");
    writeFile(tmp / "Game/resources/kept.json", "{}");
    auto keys = BundlePacker::scan(tmp.path(), PackRules::defaults());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.begin()->first, "Assets/Game/resources/kept.json");
}

} // namespace
} // namespace plat::test
