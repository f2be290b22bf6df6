/*
 * Checks dependency order, name lookup, round trips through both stored forms and the refusal of
 * malformed text. Apart from the malformed cases, the tests share the graph built by chain(),
 * where the hex suffix of each full name equals the hash passed beside it.
 */
#include <gtest/gtest.h>

#include "AssetTestUtil.h"
#include "platform/assets/AssetBundle.h"
#include "platform/assets/BundleManifest.h"

namespace plat::test {
namespace {

// d needs a, a needs b and c, and b needs c, so c is reached from a by two paths.
BundleManifest chain() {
    BundleManifest m;
    m.add("a_00000001", 1, {"b_00000002", "c_00000003"});
    m.add("b_00000002", 2, {"c_00000003"});
    m.add("c_00000003", 3, {});
    m.add("d_00000004", 4, {"a_00000001"});
    m.add("x_00000005", 5, {"y_00000006"});
    m.add("y_00000006", 6, {"x_00000005"}); // a cycle
    return m;
}

TEST(BundleManifest, AllDependenciesComeDependencyFirst) {
    BundleManifest m = chain();
    using V = std::vector<std::string>;
    EXPECT_EQ(m.getAllDependencies("c_00000003"), V{});
    EXPECT_EQ(m.getAllDependencies("b_00000002"), (V{"c_00000003"}));
    // a lists b before c, but b itself needs c, so c comes first and appears once.
    EXPECT_EQ(m.getAllDependencies("a_00000001"), (V{"c_00000003", "b_00000002"}));
    EXPECT_EQ(m.getAllDependencies("d_00000004"), (V{"c_00000003", "b_00000002", "a_00000001"}));
    // The cycle ends after y: a bundle is not listed among its own dependencies.
    EXPECT_EQ(m.getAllDependencies("x_00000005"), (V{"y_00000006"}));
    EXPECT_EQ(m.getAllDependencies("unknown_00000000"), V{});
}

TEST(BundleManifest, BaseNamesMapToFullNames) {
    BundleManifest m = chain();
    EXPECT_TRUE(m.hasBaseName("a"));
    EXPECT_TRUE(m.hasBaseName("A"));
    EXPECT_EQ(m.fullNameOf("d"), "d_00000004");
    // The two lookups do not mix: a full name is no base name, and hashOf finds nothing for the
    // bare "b".
    EXPECT_FALSE(m.hasBaseName("a_00000001"));
    EXPECT_EQ(m.hashOf("b_00000002"), 2u);
    EXPECT_EQ(m.hashOf("b"), std::nullopt);
}

TEST(BundleManifest, JsonAndBundleFormsRoundTrip) {
    BundleManifest m = chain();
    auto fromJson = BundleManifest::parseJson(m.toJson());
    ASSERT_TRUE(fromJson);
    EXPECT_EQ(fromJson->toJson(), m.toJson());

    // The bundle form is an ordinary asset bundle whose manifest entry can be looked up by name
    // and kind.
    Bytes bundle = m.toBundleBytes();
    auto b = AssetBundle::openFromBytes(bundle, "StreamingAssets");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->contains("assetbundlemanifest", AssetKind::Manifest));
    auto fromBundle = BundleManifest::fromBytes(bundle);
    ASSERT_TRUE(fromBundle);
    EXPECT_EQ(fromBundle->toJson(), m.toJson());
    EXPECT_EQ(fromBundle->getAllDependencies("d_00000004"), m.getAllDependencies("d_00000004"));
}

TEST(BundleManifest, MalformedManifestsAreRefused) {
    LogCheck log;
    // The texts fail at successive depths: empty input, wrong top-level type, no bundles, bundles
    // as an array, then a bad deps, hash and dependency name.
    for (const char* text :
         {"", "[]", "{}", R"({"bundles":[]})", R"({"bundles":{"a_1":{"deps":"b"}}})",
          R"({"bundles":{"a_1":{"hash":"xyz"}}})", R"({"bundles":{"a_1":{"deps":[3]}}})"}) {
        EXPECT_FALSE(BundleManifest::parseJson(text)) << text;
    }
    EXPECT_TRUE(log.has(LogLevel::Warn, "BundleManifest"));
}

} // namespace
} // namespace plat::test
