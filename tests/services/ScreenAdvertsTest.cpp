// The screen base's advert steps: the banner of the focused screen, its refresh interval, the
// native-banner button, the interstitial when a screen opens, and the advert buttons of views.
#include "AdFixture.h"

#include "core/Seams.h"
#include "services/PanelLocalBanner.h"

namespace {

using adtest::AdFixture;
using plat::ui::EventType;

// A screen of the test package on a chosen layer; its item name is its row key.
template <int Layer, const char* Item> class HostScreen : public PanelBase {
  public:
    HostScreen() {
        panelLayer = Layer;
        bShowMask = false;
        panelStyle = PANEL_STYLE::DIALOG;
    }
    std::string getSourceName() override { return std::string("ui://adhost/") + Item; }
    std::string PANEL_NAME() const override { return Item; }
    void getExportNodeNames() override {
        runBinding(resNode.get(), [this](NodeBinder& b) { b.node("cc_buttonVideo", buttonVideo); });
    }
    std::shared_ptr<plat::ui::Button> buttonVideo;
};

constexpr char kMain[] = "Panel_zhuejiemian";   // banner_main
constexpr char kResult[] = "Panel_jieguo";      // banner_result, inter_result
constexpr char kPause[] = "Panel_zanting";      // inter_pause only
constexpr char kPlain[] = "PanelPlain";         // no row
constexpr char kButtons[] = "AdvButtonHost";    // no row, one advert button

using MainScreen = HostScreen<PANEL_LAYER::UI, kMain>;
using MainTop = HostScreen<PANEL_LAYER::UI_TOP, kMain>;
using ResultScreen = HostScreen<PANEL_LAYER::UI, kResult>;
using PauseScreen = HostScreen<PANEL_LAYER::UI, kPause>;
using PlainScreen = HostScreen<PANEL_LAYER::UI, kPlain>;
using PlainTop = HostScreen<PANEL_LAYER::UI_TOP, kPlain>;
using PlainBottom = HostScreen<PANEL_LAYER::BOTTOM, kPlain>;
using PlainFunction = HostScreen<PANEL_LAYER::FUNCTION, kPlain>;
using ButtonScreen = HostScreen<PANEL_LAYER::UI, kButtons>;

class ScreenAdverts : public AdFixture {
  protected:
    void SetUp() override {
        AdFixture::SetUp();
        ASSERT_NE(adtest::addPackage("adhost", std::string(NW_TEST_DATA) + "/ui/"), nullptr);
        PanelBase::showingBannerAdvId.clear();
        PanelBase::lastShowingNativeBannerTime = 0;
        tessel({{"ad_banner_switchs", "1;2"},
                {"ad_banner_ratios", "100;100"},
                {"ad_interstitial_switchs", "1;2"},
                {"ad_interstitial_ratios", "100;100"},
                {"ad_banner_refresh_cd", "10"},
                {"ad_inst_cd", "0"}});
    }
    void TearDown() override {
        PanelBase::showingBannerAdvId.clear();
        AdFixture::TearDown();
    }
    // Ad ids of the "/c/openAdv" and "/c/closeAdv" requests so far, as "open:<id>" / "close:<id>".
    std::vector<std::string> adRequests() const {
        std::vector<std::string> out;
        for (const auto& r : standin->received()) {
            if (r.cmd == "/c/openAdv") out.push_back("open:" + r.data.value("advId", std::string()));
            if (r.cmd == "/c/closeAdv") out.push_back("close:" + r.data.value("advId", std::string()));
        }
        return out;
    }
    template <class T> std::shared_ptr<T> open() {
        auto p = Director::openPanel<T>();
        frames(3);
        return p;
    }
};

TEST_F(ScreenAdverts, TheFocusedScreenOnLayersOneAndTwoDecidesTheBanner) {
    open<MainScreen>();
    EXPECT_EQ(PanelBase::showingBannerAdvId, "banner_main");
    EXPECT_EQ(adRequests(), std::vector<std::string>{"open:nw_banner_01"});
    // Layers 0 and 3 leave it showing.
    open<PlainBottom>();
    open<PlainFunction>();
    EXPECT_EQ(PanelBase::showingBannerAdvId, "banner_main");
    EXPECT_EQ(adRequests().size(), 1u);
    // A screen without a row on layer 2 closes it.
    auto top = open<PlainTop>();
    EXPECT_TRUE(PanelBase::showingBannerAdvId.empty());
    EXPECT_EQ(adRequests(), (std::vector<std::string>{"open:nw_banner_01", "close:nw_banner_01"}));
    auto banner = Director::findPanel<PanelLocalBanner>();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->visible());
    // Closing it changes nothing (focus is per layer); the next screen that gains focus decides.
    top->close(true);
    frames(2);
    EXPECT_TRUE(PanelBase::showingBannerAdvId.empty());
    open<MainTop>();
    EXPECT_EQ(PanelBase::showingBannerAdvId, "banner_main");
    EXPECT_TRUE(banner->visible());
    EXPECT_EQ(Director::findPanel<PanelLocalBanner>(), banner);
}

TEST_F(ScreenAdverts, ScreensWithinTheRefreshIntervalKeepTheFirstBanner) {
    open<MainScreen>();
    seconds(5);
    open<ResultScreen>();
    EXPECT_EQ(PanelBase::showingBannerAdvId, "banner_main");
    seconds(6);
    open<MainTop>(); // banner_main again, past the interval: closed and asked once more
    EXPECT_EQ(PanelBase::showingBannerAdvId, "banner_main");
    auto reqs = adRequests();
    // The result screen's interstitial went out on open.
    EXPECT_EQ(reqs, (std::vector<std::string>{"open:nw_banner_01", "open:nw_interstitial_03", "close:nw_banner_01",
                                              "open:nw_banner_01"}));
}

TEST_F(ScreenAdverts, AnInterstitialIsRequestedWhenAScreenWithARowOpens) {
    open<PauseScreen>();
    open<PlainScreen>();
    EXPECT_EQ(adRequests(), std::vector<std::string>{"open:nw_interstitial_04"});
    // With the normal checks: the switch list decides.
    tessel({{"ad_interstitial_switchs", "1"}});
    open<PauseScreen>();
    EXPECT_EQ(adRequests().size(), 1u);
    EXPECT_TRUE(log.contains("插屏广告没有开启"));
}

TEST_F(ScreenAdverts, WhileAGuideRunsOnlyTheInGuideSwitchesLetAdvertsThrough) {
    Seams::mgrGuide.isGuiding = [] { return true; };
    open<ResultScreen>();
    EXPECT_TRUE(adRequests().empty());
    EXPECT_TRUE(PanelBase::showingBannerAdvId.empty());
    tessel({{"b_banner_in_guide", "1"}, {"b_inst_in_guide", "1"}});
    open<ResultScreen>();
    EXPECT_EQ(adRequests(), (std::vector<std::string>{"open:nw_banner_02", "open:nw_interstitial_03"}));
}

TEST_F(ScreenAdverts, TheBannerButtonShowsWithTheBannerAndReportsOneClickPerTap) {
    auto screen = open<MainScreen>();
    auto button = std::dynamic_pointer_cast<plat::ui::Button>(
        screen->resNode->getChild("CC_LB_buttonNativeBannerGo"));
    ASSERT_NE(button, nullptr);
    frames(10); // the banner's contents
    EXPECT_TRUE(button->visible());
    // Focus changes do not add handlers.
    screen->onFocus(false);
    screen->onFocus(true);
    frames(2);
    button->dispatch(EventType::Click);
    frames(3);
    ASSERT_EQ(received("/c/clickNativeAdv").size(), 1u);
    EXPECT_EQ(received("/c/clickNativeAdv")[0]["advId"], "nw_banner_01");
    EXPECT_EQ(userDataOf(received("/c/clickNativeAdv")[0], "bClick"), true);
    // The banner hidden: the button too.
    mgrAdv::closeAdv("banner_main");
    frames(2);
    EXPECT_FALSE(button->visible());
}

TEST_F(ScreenAdverts, WithoutTheSwitchTheBannerButtonIsHiddenForGood) {
    tessel({{"ad_banner_switchs", "5"}});
    auto screen = open<MainScreen>();
    auto button = screen->resNode->getChild("CC_LB_buttonNativeBannerGo");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->visible());
    EXPECT_EQ(Director::findPanel<PanelLocalBanner>(), nullptr);
}

TEST_F(ScreenAdverts, AdvertButtonsShowWhileTheirPointIsActiveAndReportEachShowing) {
    auto screen = open<ButtonScreen>();
    ASSERT_NE(screen->buttonVideo, nullptr);
    clearStatistics();
    screen->checkAdvUi("free_lvup", screen->buttonVideo.get()); // ratio 0 today
    EXPECT_FALSE(screen->buttonVideo->visible());
    videosOn();
    screen->checkAdvUi("free_lvup", screen->buttonVideo.get());
    screen->checkAdvUi("free_lvup", screen->buttonVideo.get());
    EXPECT_TRUE(screen->buttonVideo->visible());
    int shows = 0;
    for (const auto& s : statistics())
        for (size_t i = 0; i + 2 < s.size(); ++i)
            shows += s[i] == "videoPointEvent" && s[i + 1] == "12" && s[i + 2] == "1";
    EXPECT_EQ(shows, 2);
    screen->checkAdvUi("free_lvup", nullptr);
}

} // namespace
