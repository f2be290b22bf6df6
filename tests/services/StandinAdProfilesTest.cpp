// The desktop stand-in's advert side: the type of a request from the ad points, the default
// profile (rewarded videos on, no drawn adverts) and the "ads" profile (drawn adverts with an
// image address).
#include "AdFixture.h"

#include "platform/render/Texture.h"
#include "services/PanelLocalBanner.h"
#include "services/SdkStandinAds.h"
#include "services/mgrSdk.h"

namespace {

using adtest::AdFixture;

class StandinAdProfiles : public AdFixture {
  protected:
    // The channel information of the installed profile, applied as the facade applies it.
    void applyChannelInfo() {
        if (!mgrSdk::Inst) root->addComponent<mgrSdk>();
        SdkBridge::sendToSdk(SdkStruct::Cmd::setVersion);
        ASSERT_TRUE(stepUntil([] { return mgrSdk::isChnResult; }, 60));
        mgrAdv::hotfixTessel();
    }
    void useProfile(const std::string& name) {
        auto p = SdkStandin::loadProfile(engine(), name);
        ASSERT_TRUE(p) << name;
        standin = SdkStandin::install(engine(), std::move(*p));
        ASSERT_NE(standin, nullptr);
        SdkStandinAds::installResolver();
        mgrSdk::isChnResult = false;
    }
    // Every point of a type passes checkActive (all) or none does.
    static std::pair<int, int> activeOfType(const char* type) {
        int on = 0, all = 0;
        for (const auto& e : db::get_adv_db_map()) {
            if (e.value.advType != type) continue;
            ++all;
            on += mgrAdv::checkActive(e.key);
        }
        return {on, all};
    }
};

TEST_F(StandinAdProfiles, TheTypeComesFromThePointOrElseTheAdId) {
    struct Case {
        std::string advId, advName, type;
    };
    for (const Case& c : std::vector<Case>{{"", "map_item", "embedded"},
                                           {"nw_banner_02", "", "banner"},
                                           {"nw_interstitial_04", "no_such_point", "interstitial"},
                                           {"nw_native_01", "free_lvup", "video"},
                                           {"unknown", "", ""},
                                           {"", "", ""}}) {
        SCOPED_TRACE(c.advId + "/" + c.advName);
        EXPECT_EQ(SdkStandinAds::advTypeOf(c.advId, c.advName), c.type);
    }
    // Through the stand-in's rules: a banner point is answered with banner contents.
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_result", "", true));
    frames(10);
    auto banner = Director::findPanel<PanelLocalBanner>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->advDesc->text(), "A game you may like (banner)");
}

TEST_F(StandinAdProfiles, TheDefaultProfileOnlyTurnsOnRewardedVideos) {
    applyChannelInfo();
    auto [videosOn, videos] = activeOfType(AdvType::video);
    EXPECT_EQ(videosOn, videos);
    EXPECT_GT(videos, 0);
    for (const char* t : {AdvType::embedded, AdvType::banner, AdvType::interstitial}) {
        SCOPED_TRACE(t);
        auto [on, all] = activeOfType(t);
        EXPECT_EQ(on, 0);
        EXPECT_GT(all, 0);
    }
}

TEST_F(StandinAdProfiles, TheAdsProfileDrawsAdvertsWithAnImageAddress) {
    useProfile("ads");
    EXPECT_EQ(standin->profile().name, "ads");
    applyChannelInfo();
    for (const char* t : {AdvType::video, AdvType::embedded, AdvType::banner, AdvType::interstitial}) {
        SCOPED_TRACE(t);
        auto [on, all] = activeOfType(t);
        EXPECT_EQ(on, all);
    }
    // Its native contents name an image address; served, the banner shows it.
    const std::string image = "http://ads.nightwave.test/native/friends.png";
    auto png = plat::Texture::solid(64, 64, plat::Color32{255, 200, 0, 255})->encodePng();
    http->routeGet(image, plat::FakeHttpAnswer(200, std::string(png.begin(), png.end())));
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", false));
    frames(10);
    auto banner = Director::findPanel<PanelLocalBanner>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->comBanner->visible());
    EXPECT_EQ(banner->advIcon->url(), image);
    EXPECT_EQ(banner->advTitle->text(), "Nightwave: the bell tower");
}

} // namespace
