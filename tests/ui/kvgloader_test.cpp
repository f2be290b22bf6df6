// The game's image loader: web addresses go to the web-request service, late answers are dropped.
#include "ScreensTestUtil.h"
#include "ui/KVGLoader.h"

using namespace screentest;

namespace {

// Replaces the loader's request hook with one that records the address and the callback, so a test
// answers each request when and in the order it chooses. The hook is static and captures the
// fixture, so TearDown clears it before the fixture goes away.
class KVGLoaderTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        KVGLoader::GetImageRequest = [this](const std::string& url, KVGLoader::ImageCallback cb, bool cache) {
            requests.push_back({url, std::move(cb)});
            EXPECT_TRUE(cache);
        };
    }
    void TearDown() override {
        KVGLoader::GetImageRequest = {};
        ScreenTest::TearDown();
    }
    std::vector<std::pair<std::string, KVGLoader::ImageCallback>> requests;
};

TEST_F(KVGLoaderTest, OnlyWebAddressesAreFetched) {
    auto l = std::make_shared<KVGLoader>();
    // A plain name never reaches the hook, while https and http both do.
    l->setURL("coin_icon");
    EXPECT_TRUE(requests.empty());
    l->setURL("https://example.invalid/a.png");
    l->setURL("http://example.invalid/b.png");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].first, "https://example.invalid/a.png");
}

TEST_F(KVGLoaderTest, LateAnswerForAnOldAddressIsDroppedAndMissingImageFails) {
    auto l = std::make_shared<KVGLoader>();
    l->setURL("https://example.invalid/a.png");
    l->setURL("https://example.invalid/b.png");
    auto tex = plat::ui::UiTexture::solid(4, 4, plat::Color::white());
    // The answer for a.png arrives when the loader already wants b.png, so it must set no texture.
    requests[0].second(tex);
    EXPECT_EQ(l->texture(), nullptr);
    requests[1].second(tex);
    ASSERT_NE(l->texture(), nullptr);
    EXPECT_FALSE(l->texture()->owns()) << "the request cache keeps the pixels";
    l->setURL("https://example.invalid/c.png");
    // A null texture stands for an image that could not be had.
    requests[2].second(nullptr);
    EXPECT_TRUE(l->loadFailed());
}

} // namespace
