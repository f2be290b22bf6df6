/*
 * Checks the binary bundle format: what BundleWriter packs must read back byte for byte, and
 * damaged data must be refused. sampleItems supplies five fixed entries, packItems writes them in
 * that order, and several tests pick entries by index, so reordering the samples breaks them.
 * Damage to the header or the index keeps a bundle from opening, whereas damage to the data of one
 * entry fails only the read of that entry.
 */
#include <gtest/gtest.h>

#include <random>

#include "AssetTestUtil.h"
#include "platform/assets/AssetBundle.h"

namespace plat::test {
namespace {

struct Item {
    std::string key;
    AssetKind kind;
    Bytes data;
};

// Covers different storage cases: long repetitive text that compresses well, an empty entry, 5000
// noise bytes that do not compress, two entries named hero that differ in kind, and data
// containing zero bytes. Tests rely on positions 0, 2 and 3 and on the count of five.
std::vector<Item> sampleItems() {
    // The standard fixes the sequence of mt19937, so this seed gives the same noise on each run
    // and platform.
    std::mt19937 rng(7);
    Bytes noise(5000);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(rng());
    std::string repeated;
    for (int i = 0; i < 4000; ++i)
        repeated += "{\"id\":" + std::to_string(i % 10) + "},";
    return {
        {"Assets/Game/cfg/allCfgDb.json", AssetKind::Text, bytesOf(repeated)},
        {"Assets/Game/cfg/empty.json", AssetKind::Text, {}},
        {"Assets/Game/cfg/hero.png", AssetKind::Texture, noise},
        {"Assets/Game/cfg/hero.json", AssetKind::Text, bytesOf("{\"x\":1}")},
        {"Assets/Game/cfg/zero.bin", AssetKind::Text, Bytes{0, 0, 0, 1, 0}},
    };
}

// compress is only a request: the writer keeps an entry stored when compression does not shrink
// it.
Bytes packItems(const std::vector<Item>& items, bool compress) {
    BundleWriter w;
    for (const Item& it : items)
        w.add(it.key, it.kind, it.data, compress);
    return w.finish();
}

// The parameter says whether compression is requested, so the round trip runs once for each mode.
class BundleContainer : public AssetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BundleContainer, EveryEntryRoundTripsByteForByte) {
    const bool compress = GetParam();
    auto items = sampleItems();
    Bytes packed = packItems(items, compress);
    // The same bytes also go to disk, so opening from memory and opening from a file must meet
    // identical expectations.
    writeFile(tmp / "b.bnd", std::string(packed.begin(), packed.end()));

    for (auto bundle :
         {AssetBundle::openFromBytes(packed, "mem"), AssetBundle::openFromFile(tmp / "b.bnd")}) {
        ASSERT_TRUE(bundle);
        ASSERT_EQ(bundle->entries().size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const BundleEntry& e = bundle->entries()[i];
            SCOPED_TRACE(items[i].key);
            EXPECT_EQ(e.key, items[i].key);
            EXPECT_EQ(e.name, assetEntryName(items[i].key));
            EXPECT_EQ(e.kind, items[i].kind);
            // The checksum and size describe the original data, not the stored form, so they are
            // the same in both modes.
            EXPECT_EQ(e.crc, crc32Of(items[i].data));
            EXPECT_EQ(e.size, items[i].data.size());
            auto back = bundle->readBytes(e);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, items[i].data);
        }
    }
    auto reopened = AssetBundle::openFromBytes(packed);
    const BundleEntry& big = reopened->entries()[0];
    EXPECT_EQ((big.flags & kBundleFlagZlib) != 0, compress);
    if (compress) {
        // The text is 4000 pieces of 9 characters, 36000 bytes, so its stored form has to stay
        // below 3600.
        EXPECT_LT(big.storedSize, big.size / 10);
    }
    // Random bytes never shrink, so they stay stored even when compression is on.
    EXPECT_EQ(reopened->entries()[2].flags & kBundleFlagZlib, 0);
}

INSTANTIATE_TEST_SUITE_P(ZlibOnOff, BundleContainer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "zlib" : "stored"; });

TEST_F(AssetTest, BundleHeaderIsLittleEndianBndlVersion1) {
    Bytes packed = packItems(sampleItems(), false);
    ASSERT_GE(packed.size(), 16u);
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "BNDL");
    // Builds the value from single bytes, lowest first, so the check does not depend on the byte
    // order of the host. The top byte is widened to unsigned before the shift, since a value of
    // 128 or more shifted by 24 does not fit a signed int.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(packed[at] | (packed[at + 1] << 8) | (packed[at + 2] << 16) |
                                          (static_cast<std::uint32_t>(packed[at + 3]) << 24));
    };
    EXPECT_EQ(u32(4), 1u);
    // Offset 8 holds the entry count. Offset 12 holds the start of the index, which must lie
    // behind the 16-byte header and inside the file.
    EXPECT_EQ(u32(8), 5u);
    EXPECT_LT(u32(12), packed.size());
    EXPECT_GE(u32(12), 16u);
}

TEST_F(AssetTest, LookupIsByNameAndKind) {
    auto bundle = AssetBundle::openFromBytes(packItems(sampleItems(), true));
    ASSERT_TRUE(bundle);
    const BundleEntry* tex = bundle->find("hero", AssetKind::Texture);
    // Names are compared without regard to case, and the kind decides between the two hero
    // entries.
    const BundleEntry* txt = bundle->find("HERO", AssetKind::Text);
    ASSERT_TRUE(tex && txt);
    EXPECT_EQ(tex->key, "Assets/Game/cfg/hero.png");
    EXPECT_EQ(txt->key, "Assets/Game/cfg/hero.json");
    EXPECT_FALSE(bundle->find("hero", AssetKind::Audio));
    // Text is the raw-bytes view: any entry of that name serves it when no text entry exists.
    EXPECT_EQ(bundle->find("allcfgdb", AssetKind::Text)->key, "Assets/Game/cfg/allCfgDb.json");
    EXPECT_EQ(bundle->findByKey("Assets/Game/cfg/zero.bin")->name, "zero");
}

TEST_F(AssetTest, DamagedBundlesAreRefused) {
    const Bytes good = packItems(sampleItems(), true);
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
    };
    // Each change hits one header field or the length. Byte 15 is the top byte of the index
    // offset, so 0x7f points far past the end. Byte 9 is the second byte of the count, so 0x40
    // adds 16384 to the 5 real entries.
    const Damage cases[] = {
        {"magic", [](Bytes& b) { b[0] = 'X'; }},
        {"version", [](Bytes& b) { b[4] = 2; }},
        {"index offset", [](Bytes& b) { b[15] = 0x7f; }},
        {"count", [](Bytes& b) { b[9] = 0x40; }},
        {"truncated index", [](Bytes& b) { b.resize(b.size() - 3); }},
        {"too short", [](Bytes& b) { b.resize(10); }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        Bytes b = good;
        d.apply(b);
        EXPECT_FALSE(AssetBundle::openFromBytes(b, "bad"));
        EXPECT_FALSE(readBundleIndex(b));
    }
    EXPECT_TRUE(log.has(LogLevel::Warn, "bad is not a valid asset bundle"));
}

TEST_F(AssetTest, DamagedEntryDataFailsItsChecksum) {
    for (bool compress : {false, true}) {
        Bytes b = packItems(sampleItems(), compress);
        auto entries = readBundleIndex(b);
        ASSERT_TRUE(entries);
        const BundleEntry& e = (*entries)[3]; // hero.json
        // Flips a single bit in the second stored byte. Sizes and index stay as they were, so the
        // bundle opens and the fault appears only when this entry is read.
        b[e.offset + 1] ^= 0x20;
        auto bundle = AssetBundle::openFromBytes(b, "flip");
        ASSERT_TRUE(bundle); // the index is intact
        EXPECT_FALSE(bundle->readBytes(bundle->entries()[3]));
        EXPECT_TRUE(bundle->readBytes(bundle->entries()[0]));
    }
}

TEST_F(AssetTest, AnExpectedHashThatDiffersRefusesTheBundle) {
    Bytes b = packItems(sampleItems(), true);
    // The expected hash is the CRC of the whole packed file, so one differing bit is enough to
    // refuse it.
    EXPECT_TRUE(AssetBundle::openFromBytes(b, "ok", crc32Of(b)));
    EXPECT_FALSE(AssetBundle::openFromBytes(b, "other", crc32Of(b) ^ 1u));
    EXPECT_TRUE(log.has(LogLevel::Warn, "other does not match its hash"));
}

} // namespace
} // namespace plat::test
