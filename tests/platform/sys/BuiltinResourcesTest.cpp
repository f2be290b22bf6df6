/*
 * Writes files under a temporary folder's resources directory and checks that BuiltinResources
 * finds them by name without extension. In-memory overrides are then laid over the files and
 * removed again.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/sys/BuiltinResources.h"
#include "platform/sys/FileSys.h"

namespace plat {
namespace {

TEST(BuiltinResources, ReadsByNameWithTheKnownExtensions) {
    testing::TempDir dir;
    // The literal is split because a hex escape takes in all hex digits that follow: joined up,
    // the 1 would become part of \xBF. The file is 3 mark bytes plus 5 characters, the 8 checked
    // below.
    ASSERT_TRUE(FileSys::writeAllText(dir / "resources/build_info.txt", "\xEF\xBB\xBF"
                                                                        "1.2.3"));
    ASSERT_TRUE(FileSys::writeAllText(dir / "resources/cConfig.json", "{\"a\":1}"));
    ASSERT_TRUE(FileSys::writeAllText(dir / "resources/StreamingAssets.bytes", "list"));
    ASSERT_TRUE(FileSys::writeAllText(dir / "resources/sub/plain", "exact"));
    // Lies beside the resources folder, so a name with ".." must not reach it.
    ASSERT_TRUE(FileSys::writeAllText(dir / "secret.txt", "outside"));
    BuiltinResources res(dir.path());
    EXPECT_EQ(res.text("build_info"), "1.2.3") << "the byte-order mark is dropped";
    EXPECT_EQ(res.bytes("build_info")->size(), 8u) << "bytes are as stored";
    EXPECT_EQ(res.text("cConfig"), "{\"a\":1}");
    EXPECT_EQ(res.text("StreamingAssets"), "list");
    EXPECT_EQ(res.text("sub/plain"), "exact");
    EXPECT_EQ(res.text("missing"), std::nullopt);
    EXPECT_EQ(res.text("../secret"), std::nullopt);
    EXPECT_EQ(res.text(""), std::nullopt);
    EXPECT_TRUE(res.exists("cConfig"));
    EXPECT_FALSE(res.exists("missing"));
}

TEST(BuiltinResources, OverridesWinAndCanHideFiles) {
    testing::TempDir dir;
    ASSERT_TRUE(FileSys::writeAllText(dir / "resources/cConfig.json", "file"));
    BuiltinResources res(dir.path());
    res.setOverride("cConfig", "memory");
    res.setOverride("build_info", "9");
    EXPECT_EQ(res.text("cConfig"), "memory");
    EXPECT_EQ(res.text("build_info"), "9");
    // Replaces the override with a marker that hides the file too; clearing it brings the file's
    // text back.
    res.setMissing("cConfig");
    EXPECT_EQ(res.text("cConfig"), std::nullopt);
    res.clearOverride("cConfig");
    EXPECT_EQ(res.text("cConfig"), "file");
    res.clearOverrides();
    EXPECT_EQ(res.text("build_info"), std::nullopt);
}

} // namespace
} // namespace plat
