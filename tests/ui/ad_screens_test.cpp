// The advert screens on the shipped layouts: every bound node of the local banner, the local
// interstitial and the ad-offer dialog, and headless screenshots of them at the design size and on
// a wide screen, with the "ads" profile's image served by the fake HTTP transport.
#include <filesystem>

#include "platform/render/Font.h"
#include "platform/render/Texture.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Text.h"
#include "services/AdFixture.h"
#include "services/PanelAdDialog.h"
#include "services/PanelLocalBanner.h"
#include "services/PanelLocalInterstitial.h"
#include "services/SdkStandinAds.h"
#include "services/mgrSdk.h"
#include "ui/KVGLoader.h"
#include "ui/RegisterFui.h"

namespace {

using V2 = plat::Vec2;

// Has to equal the image address in the "ads" profile: the banner test compares the icon's url
// with it, and the fake transport answers under it.
constexpr const char* kImage = "http://ads.nightwave.test/native/friends.png";

class AdScreens : public adtest::AdFixture {
  protected:
    // A failed assertion in here ends the set-up and the test body is not run, but TearDown still
    // is.
    void SetUp() override {
        AdFixture::SetUp();
        // Set before a panel is opened, since the factory's choice of class affects the loaders
        // built after it.
        plat::ui::Factory::setLoaderClass<KVGLoader>();
        ASSERT_TRUE(RegisterFui::registerFont(
            "arial_btg", plat::TtfFont::open("arial_btg", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
        auto p = SdkStandin::loadProfile(engine(), "ads");
        ASSERT_TRUE(p);
        standin = SdkStandin::install(engine(), std::move(*p));
        SdkStandinAds::installResolver();
        root->addComponent<mgrSdk>();
        SdkBridge::sendToSdk(SdkStruct::Cmd::setVersion);
        // The command above only starts the exchange. The answer arrives while the engine steps,
        // so the set-up waits for the flag and fails if the limit of 60 is reached first.
        ASSERT_TRUE(stepUntil([] { return mgrSdk::isChnResult; }, 60));
        mgrAdv::hotfixTessel();
        // A pure green picture stands for the advert's image.
        auto png = plat::Texture::solid(64, 64, plat::Color32{0, 255, 0, 255})->encodePng();
        http->routeGet(kImage, plat::FakeHttpAnswer(200, std::string(png.begin(), png.end())));
    }
    void TearDown() override {
        plat::ui::FontManager::unregisterFont("arial_btg");
        AdFixture::TearDown();
    }
    // Replaces the UI root by one of the new size. Panels and nodes taken before the call belong
    // to the old root, so look them up again afterwards.
    void resize(float w, float h) {
        stopUi();
        startUi(w, h);
    }
    // Draws the root as it stands, without stepping, so the caller runs the frames that loading
    // and animation need beforehand. The returned bitmap is the same one that is saved.
    std::shared_ptr<plat::ui::Bitmap> shot(const std::string& name) {
        auto bmp = plat::ui::renderRoot(*uiRoot);
        std::filesystem::create_directories(NW_SCREENSHOT_DIR);
        plat::ui::savePng(*bmp, std::string(NW_SCREENSHOT_DIR) + "/" + name);
        return bmp;
    }
    // Cuts the position down to whole pixels and checks no bounds here, so the point has to lie
    // inside the picture.
    static plat::Color at(const plat::ui::Bitmap& bmp, V2 p) { return bmp.pixel(int(p.x), int(p.y)); }
    static bool green(plat::Color c) { return c.g > 0.9f && c.r < 0.1f && c.b < 0.1f; }
    // The low blue limit keeps white out, and the high red limit keeps the advert's pure green
    // out.
    static bool gold(plat::Color c) { return c.r > 0.9f && c.g > 0.7f && c.b < 0.45f; }
    // Screen pixel of the centre of a node.
    static V2 centre(plat::ui::Node& n) { return n.localToGlobal({n.width() / 2, n.height() / 2}); }
};

// The interstitial is opened with empty advert data, so this checks that the nodes are bound and
// not what they show.
TEST_F(AdScreens, EveryLayoutHasEveryBoundNode) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PanelBase>()> open;
    };
    const std::vector<Case> cases = {
        {"PanelLocalBanner", [] { return Director::openPanel<PanelLocalBanner>(); }},
        {"PanelLocalInterstitial",
         [] { return Director::openPanel<PanelLocalInterstitial>(NativeAdvLoadedData{}); }},
        {"PanelAdDialog", [] { return Director::openPanel<PanelAdDialog>(PanelAdDialogContext{"x", "skill_fzq"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = c.open();
        ASSERT_TRUE(p->isLoaded());
        // front() is evaluated only when the check fails, that is when the list has an entry; on
        // an empty list it would be undefined.
        EXPECT_TRUE(p->missingNodes.empty()) << "missing: " << p->missingNodes.front();
        p->close(true);
    }
    auto banner = Director::openPanel<PanelLocalBanner>();
    // Looks at the members themselves: a node that was not bound would be a null pointer here.
    EXPECT_TRUE(banner->buttonFull && banner->comBanner && banner->buttonPanel && banner->button_close &&
                banner->advTitle && banner->advDesc && banner->advIcon);
    EXPECT_NE(plat::ui::Package::getItemByURL(mgrAdv::WHITE_DOT), nullptr);
}

TEST_F(AdScreens, ScreenshotsOfTheBannerTheInterstitialAndTheDialog) {
    struct Size {
        float w, h, scale;
    };
    // The scale is the smaller of the two ratios to 1024 x 576. For 2400 x 1080 these are about
    // 2.34 and 1.875, so the height decides.
    for (Size s : {Size{1024, 576, 1}, Size{2400, 1080, 1.875f}}) {
        SCOPED_TRACE(s.w);
        resize(s.w, s.h);
        const std::string tag = std::to_string(int(s.w)) + "x" + std::to_string(int(s.h));

        // The banner, anchored at the bottom edge, with the served image.
        ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", false));
        // Gives the served image time to arrive; the pixel check on the icon depends on it.
        frames(12);
        auto banner = Director::findPanel<PanelLocalBanner>();
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(banner->comBanner->visible());
        ASSERT_EQ(banner->advIcon->url(), kImage);
        auto bmp = shot("ad_banner_" + tag + ".png");
        const V2 top = banner->comBanner->localToGlobal({0, 0});
        const V2 bottom = banner->comBanner->localToGlobal({0, banner->comBanner->height()});
        EXPECT_NEAR(bottom.y, s.h, 1.0f);
        // The strip is 110 design units high, which is 206.25 pixels at scale 1.875, hence the
        // tolerance of a pixel.
        EXPECT_NEAR(bottom.y - top.y, 110 * s.scale, 1.0f);
        EXPECT_TRUE(green(at(*bmp, centre(*banner->advIcon))));
        // The strip's gold top edge, and nothing of it above.
        EXPECT_TRUE(gold(at(*bmp, {s.w / 2, top.y + 1 * s.scale})));
        // Three design units above the strip, about 5.6 pixels at the larger scale, so rounding of
        // the edge cannot reach it.
        EXPECT_FALSE(gold(at(*bmp, {s.w / 2, top.y - 3 * s.scale})));
        // Closed under the same name it was dispatched with, and given two frames, before the
        // interstitial is shown.
        mgrAdv::closeAdv("banner_main");
        frames(2);

        // The interstitial.
        ASSERT_TRUE(mgrAdv::dispatchAdv("inter_result", "", true));
        frames(40);
        auto inter = Director::findPanel<PanelLocalInterstitial>();
        ASSERT_NE(inter, nullptr);
        // Stops here if the advert has not filled the panel, because the icon and title checks
        // below need its content.
        ASSERT_EQ(inter->state, PanelLocalInterstitial::PanelState::Fill);
        bmp = shot("ad_interstitial_" + tag + ".png");
        EXPECT_TRUE(green(at(*bmp, centre(*inter->advIcon))));
        EXPECT_EQ(inter->advTitle->text(), "Nightwave: the bell tower");
        inter->close(true);

        // The ad-offer dialog.
        auto dialog = Director::openPanel<PanelAdDialog>(PanelAdDialogContext{"Watch a video for the skill?", "skill_fzq"});
        frames(40);
        bmp = shot("ad_dialog_" + tag + ".png");
        // Taken 14 units in from the button's left edge at half its height. Green has to lead red
        // by 0.2, so a grey or white pixel fails.
        const plat::Color yes = at(*bmp, dialog->button_yes->localToGlobal({14, dialog->button_yes->height() / 2}));
        EXPECT_GT(yes.g, yes.r + 0.2f);
        // The lower left corner of the text box, 4 units in from both edges, is expected to show
        // the panel behind the text, with more blue than green.
        const plat::Color panel = at(*bmp, dialog->text_desc->localToGlobal({4, dialog->text_desc->height() - 4}));
        EXPECT_GT(panel.b, panel.g);
        // Closed before the next size replaces the root.
        dialog->close(true);
    }
}

} // namespace
