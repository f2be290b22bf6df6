// The native ad pieces on the shipped layouts: the block inside a host, the local banner strip,
// the local interstitial and the ad-offer dialog, through the real bridge and the stand-in.
#include "AdFixture.h"

#include "platform/render/Texture.h"
#include "services/ComNativeAd.h"
#include "services/PanelAdDialog.h"
#include "services/PanelLocalBanner.h"
#include "services/PanelLocalInterstitial.h"

namespace {

using adtest::AdFixture;
using plat::ui::Button;
using plat::ui::Component;
using plat::ui::EventType;
using plat::ui::Loader;
using plat::ui::TextField;
using Strings = std::vector<std::string>;

std::string pointData(const std::string& point) {
    return plat::toJsonText(AdvUserData{point, std::nullopt, false});
}

// "/c/openNativeAdvResult" for a point with the given "nativeData" member text ("" leaves it out).
std::string nativeAnswer(const std::string& point, const std::string& nativeData, int code = 1) {
    // Doubled braces are fmt's escape for single ones. The point data is already JSON text, and
    // dumpJson quotes it again, so userData arrives as a string holding JSON. The data object
    // stays open here so that nativeData can still be appended.
    std::string data = fmt::format(R"({{"code": {}, "userData": {}, "msg": "m")", code,
                                   plat::dumpJson(plat::Json(pointData(point))));
    // The text "null" adds a member whose value is JSON null, while "" adds no member at all; the
    // tests use both forms.
    if (!nativeData.empty()) data += R"(, "nativeData": )" + nativeData;
    // Of the two closing braces, the first ends the data object left open above and the second
    // ends the whole message.
    return R"({"cmd": "/c/openNativeAdvResult", "data": )" + data + "}}";
}

// url and title are pasted in without escaping, so they must not contain quotes or backslashes.
std::string contents(const std::string& url, const std::string& title = "T") {
    return fmt::format(R"({{"url": "{}", "desc": "D", "title": "{}", "targetTitle": "Go"}})", url, title);
}

class NativeAdScreens : public AdFixture {
  protected:
    void SetUp() override {
        AdFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the package that makeHost needs.
        ASSERT_NE(adtest::addPackage("adhost", std::string(NW_TEST_DATA) + "/ui/"), nullptr);
        recordEvents();
    }
    // The host layout with its seven block nodes, on the UI layer.
    void makeHost() {
        host = std::dynamic_pointer_cast<Component>(plat::ui::Package::createObjectFromURL("ui://adhost/NativeHost"));
        ASSERT_NE(host, nullptr);
        Director::getLayer(PANEL_LAYER::UI)->addChild(host);
        NodeBinder b(host.get());
        b.node("cc_comNative", node).node("cc_advIcon", icon).node("cc_advTitle", title).node("cc_advDesc", desc);
        b.node("cc_buttonPanel", buttonPanel).node("cc_buttonDownload", buttonDownload);
        b.node("cc_buttonNativeClose", buttonClose);
        // The streamed part is evaluated only when the assertion fails, so front() is not called
        // on an empty list.
        ASSERT_TRUE(b.missing().empty()) << b.missing().front();
        ASSERT_TRUE(node && icon && title && desc && buttonPanel && buttonDownload && buttonClose);
    }
    // The close button is not handed over: the block knows only the two click buttons, and tests
    // close it by calling close themselves.
    std::unique_ptr<ComNativeAd> block(const std::string& point) {
        return std::make_unique<ComNativeAd>(point, node, icon, title, desc, buttonPanel, buttonDownload);
    }
    static void answer(const std::string& text) { SdkBridge::recieveFromSdk(text); }
    // A PNG of w x h served at url.
    void serve(const std::string& url, int w, int h) {
        // A real PNG is encoded, so the image check decodes true dimensions instead of reading a
        // prepared answer.
        auto png = plat::Texture::solid(w, h, plat::Color32{200, 40, 40, 255})->encodePng();
        http->routeGet(url, plat::FakeHttpAnswer(200, std::string(png.begin(), png.end())));
    }

    // The fixture shares ownership of the nodes, so a test can still ask node for its visibility
    // after the host is disposed.
    std::shared_ptr<Component> host, node;
    std::shared_ptr<Loader> icon;
    std::shared_ptr<TextField> title, desc;
    std::shared_ptr<Button> buttonPanel, buttonDownload, buttonClose;
};

// ---- the block -------------------------------------------------------------------------------

class NativeAdBlock : public NativeAdScreens {};

TEST_F(NativeAdBlock, RequestsAtOnceFillsFromTheStandinAndReportsClicks) {
    makeHost();
    auto ad = block("map_item");
    EXPECT_FALSE(node->visible());
    EXPECT_EQ(received("/c/openAdv").size(), 1u); // at once, whatever the point's checks say
    // The requests are counted again after the contents have arrived: filling the block must not
    // send a second one.
    frames(10);
    const auto sent = received("/c/openAdv");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["advId"], "nw_native_01");
    EXPECT_TRUE(node->visible());
    EXPECT_EQ(icon->url(), mgrAdv::WHITE_DOT); // the default contents have no image
    EXPECT_EQ(title->text(), "Nightwave friends");
    EXPECT_EQ(desc->text(), "A game you may like (embedded)");
    ASSERT_TRUE(ad->userData);

    // Both buttons report a click, and neither tap blocks the other, hence two messages below.
    buttonDownload->dispatch(EventType::Click);
    buttonPanel->dispatch(EventType::Click);
    frames(12);
    const auto clicks = received("/c/clickNativeAdv");
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0]["advId"], "nw_native_01");
    EXPECT_EQ(userDataOf(clicks[0], "advName"), "map_item");
    EXPECT_EQ(userDataOf(clicks[0], "bClick"), true);
    EXPECT_TRUE(node->visible()); // the click answer changes nothing on the block
}

TEST_F(NativeAdBlock, IgnoresOtherPointsAndHidesOnItsOwnClosing) {
    rules(R"([{"cmd": "/c/openAdv", "mode": "never"}])");
    makeHost();
    auto ad = block("map_item");
    NativeAdvLoadedData other{SdkStruct::NativeData{std::string("u"), std::string("d"), std::string("t"), {}},
                              AdvUserData{std::string("role_item"), {}, false}};
    // DispatchEventImm runs the listeners before it returns, so the result can be checked without
    // running a frame.
    KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, other);
    EXPECT_FALSE(node->visible());
    // Only the point name changes between the two events, so it alone decides whether the block
    // fills.
    other.userData.advName = "map_item";
    KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, other);
    EXPECT_TRUE(node->visible());
    mgrAdv::closeNativeAdv("role_item", false);
    EXPECT_TRUE(node->visible());
    mgrAdv::closeNativeAdv("map_item", false);
    EXPECT_FALSE(node->visible());
    // Hidden: a tap reports nothing.
    buttonPanel->dispatch(EventType::Click);
    frames(5);
    EXPECT_TRUE(received("/c/clickNativeAdv").empty());
}

TEST_F(NativeAdBlock, AHostDisposedBeforeTheContentsDoesNotFill) {
    makeHost();
    auto ad = block("map_item");
    // The host goes away between the request and its answer, the moment when the block is still
    // waiting for contents.
    host->dispose();
    EXPECT_FALSE(ad->isListenerValid());
    frames(10);
    EXPECT_FALSE(node->visible());
    // The contents did arrive and were announced for this very point, so the node stays hidden
    // because the block no longer listens, not because nothing came.
    EXPECT_EQ(events.back(), "NATIVE_ADV_LOADED:map_item:ui://base/white_dot");
}

TEST_F(NativeAdBlock, CloseSendsBothClosingsOnce) {
    makeHost();
    auto ad = block("map_item");
    frames(10);
    // The events of the loading are dropped, so the comparison below sees only what closing
    // causes.
    events.clear();
    ad->close(true);
    // The second call must find nothing left to do; otherwise the requests and the event below
    // would each appear twice.
    ad->close(true);
    frames(5);
    EXPECT_FALSE(node->visible());
    const auto closes = received("/c/closeAdv");
    const auto natives = received("/c/closeNativeAdv");
    ASSERT_EQ(closes.size(), 1u);
    ASSERT_EQ(natives.size(), 1u);
    EXPECT_EQ(closes[0]["advId"], "nw_native_01");
    EXPECT_EQ(closes[0]["userData"], R"({"advName":"map_item","param":null,"bClick":false})");
    EXPECT_EQ(natives[0]["closeType"], 1);
    EXPECT_EQ(events, Strings{"ADV_CLOSE_NATIVE:map_item"});
    EXPECT_FALSE(ad->isListenerValid());
}

// Native results without contents: no image fetch, the block takes its empty path.
TEST_F(NativeAdBlock, ResultsWithoutContentsLeaveTheBlockHidden) {
    rules(R"([{"cmd": "/c/openAdv", "mode": "never"}])");
    makeHost();
    auto ad = block("map_item");
    struct Case {
        const char* name;
        std::string text;
        const char* logLine;
    };
    // A null url counts as no contents even though a title is present. With code 0 the contents
    // are complete but ignored, and the answer's msg "m" ends the log line.
    const std::vector<Case> cases = {
        {"nativeData missing", nativeAnswer("map_item", ""), "ComNativeAd nativeData is nil"},
        {"nativeData null", nativeAnswer("map_item", "null"), "ComNativeAd nativeData is nil"},
        {"url null", nativeAnswer("map_item", R"({"url": null, "title": "T"})"), "ComNativeAd nativeData is nil"},
        {"code 0", nativeAnswer("map_item", contents("http://img.test/a.png"), 0), "打开原生广告失败:m"},
        {"not a point", nativeAnswer("no_such_point", contents("http://img.test/a.png")),
         "mgrAdv.openNativeAdvResult userData数据异常"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases expect the same line, so the log is emptied to keep an earlier one from
        // satisfying a later check.
        log.clear();
        answer(c.text);
        // Checked before any frame runs, so a fetch queued by the answer itself would still be
        // found here.
        EXPECT_TRUE(KVWebRequest::texture2dCallbacks().empty());
        frames(3);
        EXPECT_FALSE(node->visible());
        EXPECT_TRUE(log.contains(c.logLine)) << ::testing::PrintToString(log.texts());
    }
    // Two of the answers carry an image address, yet not one request may have gone out for it.
    EXPECT_TRUE(http->requests().empty());
}

TEST_F(NativeAdBlock, TheImageCheckKeepsOnlyRealImages) {
    rules(R"([{"cmd": "/c/openAdv", "mode": "never"}])");
    serve("http://img.test/big.png", 64, 32);
    serve("http://img.test/dot.png", 8, 8);
    serve("http://img.test/cut.png", 16, 16);
    http->routeGet("http://img.test/gone.png", plat::FakeHttpAnswer(404));
    struct Case {
        std::string url;
        std::string shown;
    };
    // Of the square images, 8 x 8 is turned down and 16 x 16 is kept. The address ending in
    // .SHORT.webp is shown without that ending, which is the address served above. A 404, an ftp
    // address and an empty one all end at the white dot.
    const std::vector<Case> cases = {
        {"http://img.test/big.png", "http://img.test/big.png"},
        {"http://img.test/dot.png", mgrAdv::WHITE_DOT},
        {"http://img.test/cut.png.SHORT.webp", "http://img.test/cut.png"},
        {"http://img.test/gone.png", mgrAdv::WHITE_DOT},
        {"ftp://img.test/big.png", mgrAdv::WHITE_DOT},
        {"", mgrAdv::WHITE_DOT},
    };
    makeHost();
    auto ad = block("map_item");
    // One block takes all the answers in turn, so the white dot after big.png also shows that an
    // earlier picture is replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        answer(nativeAnswer("map_item", contents(c.url)));
        frames(6);
        // A rejected image costs only the picture: the block is shown all the same.
        EXPECT_TRUE(node->visible());
        EXPECT_EQ(icon->url(), c.shown);
    }
}

// ---- the local banner ------------------------------------------------------------------------

class LocalBanner : public NativeAdScreens {
  protected:
    void SetUp() override {
        NativeAdScreens::SetUp();
        tessel({{"ad_banner_switchs", "1;2"}, {"ad_banner_ratios", "100;100"}});
    }
    // Null means that the screen was closed. A screen that is merely hidden is still found, and
    // the tests below rely on this difference.
    std::shared_ptr<PanelLocalBanner> banner() { return Director::findPanel<PanelLocalBanner>(); }
};

TEST_F(LocalBanner, ABannerRequestOpensTheStripAndTheContentsFillIt) {
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", true));
    // No frame has run yet: the request opens the screen at once, and the strip inside it stays
    // hidden until the contents arrive.
    auto b = banner();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->panelLayer, PANEL_LAYER::FUNCTION);
    EXPECT_EQ(b->panelStyle, PANEL_STYLE::SPECIAL);
    EXPECT_EQ(b->PANEL_NAME(), "无效界面");
    ASSERT_TRUE(b->isLoaded());
    EXPECT_TRUE(b->missingNodes.empty());
    EXPECT_FALSE(b->buttonFull->visible());
    EXPECT_FALSE(b->comBanner->visible());
    frames(10);
    EXPECT_TRUE(b->comBanner->visible());
    EXPECT_EQ(b->advTitle->text(), "Nightwave friends");
    EXPECT_EQ(b->advDesc->text(), "A game you may like (banner)");
    EXPECT_EQ(b->advName, "banner_main");
    // Another request shows the same screen again.
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_result", "", true));
    // The same pointer and a stack of one together rule out a second copy of the screen.
    EXPECT_EQ(banner(), b);
    EXPECT_EQ(Director::stack(PANEL_LAYER::FUNCTION).size(), 1u);
}

TEST_F(LocalBanner, TakesTheContentsOfAnyPoint) {
    rules(R"([{"cmd": "/c/openAdv", "mode": "never"}])");
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", true));
    auto b = banner();
    // Unlike the block in a host, the strip does not compare the point: it was opened for
    // banner_main, yet takes these contents and their name, map_item.
    answer(nativeAnswer("map_item", contents("", "Block")));
    frames(3);
    EXPECT_EQ(b->advName, "map_item");
    EXPECT_EQ(b->advTitle->text(), "Block");
    // A result without contents empties a strip that was already filled, instead of leaving the
    // old advert up.
    answer(nativeAnswer("banner_main", "null"));
    frames(3);
    EXPECT_FALSE(b->comBanner->visible());
    EXPECT_TRUE(log.contains("PanelNativeBanner nativeData is nil"));
}

TEST_F(LocalBanner, ClosingThePointHidesAndEmptiesTheScreen) {
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", true));
    frames(10);
    auto b = banner();
    // Closing by point only hides the screen. The next request for the point shows the same object
    // again, which the check on b at the end proves.
    mgrAdv::closeAdv("banner_main");
    EXPECT_FALSE(b->visible());
    EXPECT_FALSE(b->comBanner->visible());
    frames(3);
    ASSERT_EQ(received("/c/closeAdv").size(), 1u);
    ASSERT_EQ(received("/c/closeNativeAdv").size(), 1u);
    EXPECT_EQ(received("/c/closeNativeAdv")[0]["closeType"], 0);
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", true));
    EXPECT_TRUE(b->visible());
}

TEST_F(LocalBanner, TheNativeBannerClosingClosesOnlyTheScreenAndTheNativeAd) {
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", true));
    frames(10);
    // This event removes the screen at once instead of hiding it, and sends the native closing
    // without a "/c/closeAdv".
    KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_CLOSE_NATIVE_BANNER);
    EXPECT_EQ(banner(), nullptr);
    frames(3);
    EXPECT_TRUE(received("/c/closeAdv").empty());
    ASSERT_EQ(received("/c/closeNativeAdv").size(), 1u);
    EXPECT_EQ(received("/c/closeNativeAdv")[0]["closeType"], 0);
}

TEST_F(LocalBanner, TheCloseButtonClosesTheScreenAndSendsBothClosings) {
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", true));
    frames(10);
    auto b = banner();
    b->button_close->dispatch(EventType::Click);
    EXPECT_EQ(banner(), nullptr);
    frames(3);
    ASSERT_EQ(received("/c/closeAdv").size(), 1u);
    const auto natives = received("/c/closeNativeAdv");
    // The button leads to two native closings, first with closeType 0 and then with 1, but to a
    // single "/c/closeAdv".
    ASSERT_EQ(natives.size(), 2u);
    EXPECT_EQ(natives[0]["closeType"], 0);
    EXPECT_EQ(natives[1]["closeType"], 1);
}

TEST_F(LocalBanner, AClickOnTheFilledStripReportsItAndTheAnswerClosesTheScreen) {
    ASSERT_TRUE(mgrAdv::dispatchAdv("banner_main", "", true));
    auto b = banner();
    b->buttonPanel->dispatch(EventType::Click); // empty: nothing
    // A tap here only writes a log line. The single click counted further down also proves that
    // neither of these two early taps sent one.
    b->buttonFull->dispatch(EventType::Click);
    EXPECT_TRUE(log.contains("---> on_click_buttonFull"));
    frames(10);
    b->buttonPanel->dispatch(EventType::Click);
    frames(3);
    ASSERT_EQ(received("/c/clickNativeAdv").size(), 1u);
    EXPECT_EQ(userDataOf(received("/c/clickNativeAdv")[0], "bClick"), true);
    // The tap itself leaves the screen open; only the answer to the click closes it.
    EXPECT_NE(banner(), nullptr);
    frames(10); // the stand-in's click answer after 0.1 s, then 0.01 s
    EXPECT_EQ(banner(), nullptr);
}

// ---- the local interstitial ------------------------------------------------------------------

class LocalInterstitial : public NativeAdScreens {
  protected:
    std::shared_ptr<PanelLocalInterstitial> screen() { return Director::findPanel<PanelLocalInterstitial>(); }
};

TEST_F(LocalInterstitial, TheInsertModeChoosesTheClickAreas) {
    struct Case {
        int mode;
        bool small, full;
    };
    // Modes 2 and 4 show the small area, mode 3 the full one, and 0 and 1 neither. The checks on
    // btnClick and the close button are the same for all five.
    for (Case c : {Case{0, false, false}, Case{1, false, false}, Case{2, true, false}, Case{3, false, true},
                   Case{4, true, false}}) {
        SCOPED_TRACE(c.mode);
        // The mode must be set before the result arrives, because the first fill chooses the
        // layout.
        db::tessel_db::native_insert_mode = c.mode;
        answer(nativeAnswer("inter_result", contents("")));
        frames(3);
        auto s = screen();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->isLoaded());
        EXPECT_TRUE(s->missingNodes.empty());
        EXPECT_EQ(s->panelLayer, PANEL_LAYER::FUNCTION);
        EXPECT_EQ(s->buttonPanelSmall->visible(), c.small);
        EXPECT_EQ(s->buttonFull->visible(), c.full);
        EXPECT_FALSE(s->buttonPanel->visible());
        EXPECT_TRUE(s->btnClick->visible());
        EXPECT_TRUE(s->button_close->visible());
        EXPECT_EQ(s->state, PanelLocalInterstitial::PanelState::Fill);
        // A screen left open would keep its layout, and the next result would only bring it to the
        // top, so each round needs a new one.
        s->close(true);
        ASSERT_EQ(screen(), nullptr);
    }
}

TEST_F(LocalInterstitial, ATapBeforeTheContentsSendsNothing) {
    // This mode shows buttonFull, which gives the test a visible area to tap while there are no
    // contents.
    db::tessel_db::native_insert_mode = ADV_CLICK_TYPE::SCREEN;
    // The screen opens for a result without contents too, but stays in the Empty state, where a
    // tap must not be reported.
    answer(nativeAnswer("inter_result", "null"));
    frames(3);
    auto s = screen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, PanelLocalInterstitial::PanelState::Empty);
    EXPECT_TRUE(s->buttonFull->visible());
    EXPECT_FALSE(s->advIcon->visible());
    s->buttonFull->dispatch(EventType::Click);
    frames(3);
    EXPECT_TRUE(received("/c/clickNativeAdv").empty());
}

TEST_F(LocalInterstitial, EachLoadRefillsTheOpenScreenAndTheClickLayoutIsChosenOnce) {
    answer(nativeAnswer("inter_result", contents("", "first")));
    frames(3);
    auto s = screen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->advTitle->text(), "first");
    // Changed after the first fill on purpose: the two loads below must replace the texts but
    // leave the click areas alone.
    db::tessel_db::native_insert_mode = ADV_CLICK_TYPE::SCREEN;
    for (const char* t : {"second", "third"}) {
        NativeAdvLoadedData d{SdkStruct::NativeData{std::string(mgrAdv::WHITE_DOT), std::string("d"), std::string(t), {}},
                              AdvUserData{std::string("inter_result"), {}, false}};
        // The event reaches the open screen directly and refills it before the call returns.
        KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, d);
        EXPECT_EQ(s->advTitle->text(), t);
        EXPECT_EQ(s->state, PanelLocalInterstitial::PanelState::Fill);
    }
    EXPECT_FALSE(s->buttonFull->visible()); // still the layout of the first fill
    // A second result only brings the open screen to the top.
    answer(nativeAnswer("inter_pause", contents("", "other")));
    frames(3);
    EXPECT_EQ(screen(), s);
    // The title in the second result, "other", never reaches the screen: contents sent by event
    // refill it, a further result does not.
    EXPECT_EQ(s->advTitle->text(), "third");
    EXPECT_EQ(Director::stack(PANEL_LAYER::FUNCTION).size(), 1u);
}

TEST_F(LocalInterstitial, AClickIsReportedAndItsAnswerClosesTheScreen) {
    answer(nativeAnswer("inter_result", contents("")));
    frames(3);
    auto s = screen();
    ASSERT_NE(s, nullptr);
    s->btnClick->dispatch(EventType::Click);
    frames(3);
    ASSERT_EQ(received("/c/clickNativeAdv").size(), 1u);
    frames(6); // the answer after 0.1 s
    frames(20); // 0.05 s, then the close animation
    EXPECT_EQ(screen(), nullptr);
    // Closing after a click sends neither of the two closing requests, unlike the banner's close
    // button, which sends both.
    EXPECT_TRUE(received("/c/closeAdv").empty());
    EXPECT_TRUE(received("/c/closeNativeAdv").empty());
}

// ---- the ad-offer dialog ---------------------------------------------------------------------

class AdDialog : public NativeAdScreens {
  protected:
    std::shared_ptr<PanelAdDialog> open() {
        // The cancel callback comes before the sure callback. Both have the same shape, so
        // swapping them would still compile and only the counters would show it.
        PanelAdDialogContext ctx{"Take the skill?", "skill_fzq", [this] { ++cancels; }, [this] { ++sures; }};
        auto d = Director::openPanel<PanelAdDialog>(ctx);
        frames(40);
        return d;
    }
    int sures = 0, cancels = 0;
};

TEST_F(AdDialog, YesRequestsEachTimeAndASuccessClosesAndCallsSureOnce) {
    // Emptied before the dialog opens, so a showing found below must come from this dialog.
    clearStatistics();
    auto d = open();
    ASSERT_TRUE(d->isLoaded());
    EXPECT_TRUE(d->missingNodes.empty());
    EXPECT_EQ(d->panelLayer, PANEL_LAYER::UI_TOP);
    EXPECT_EQ(d->PANEL_NAME(), "看广告提示弹窗");
    EXPECT_EQ(d->text_desc->text(), "Take the skill?");
    // Looks for three neighbouring values at any position in a record. The loop bound adds 2 to i
    // instead of subtracting from the unsigned size, so a record of one value is skipped: 0 + 2 <
    // 1 is false.
    bool shown = false;
    for (const auto& s : statistics())
        for (size_t i = 0; i + 2 < s.size(); ++i)
            shown = shown || (s[i] == "videoPointEvent" && s[i + 1] == "20" && s[i + 2] == "1");
    EXPECT_TRUE(shown);
    d->button_yes->dispatch(EventType::Click);
    d->button_yes->dispatch(EventType::Click); // ratio 0 and cooldown do not matter: checks skipped
    frames(30);
    EXPECT_EQ(received("/c/openAdv").size(), 2u);
    // Two requests went out, but the first success closes the dialog, and the second must not call
    // the callback again.
    EXPECT_EQ(sures, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(Director::findPanel<PanelAdDialog>(), nullptr);
}

TEST_F(AdDialog, AFailureLeavesItOpenAndNoClosesIt) {
    // The rule replies to each request with code 0 and hands its own userData back, so the failure
    // is matched to the point that asked.
    rules(R"([{"cmd": "/c/openAdv", "replies": [{"json": {"cmd": "/c/openAdvResult",
        "data": {"code": 0, "userData": "$req.userData", "msg": ""}}}]}])");
    auto d = open();
    d->button_yes->dispatch(EventType::Click);
    frames(10);
    EXPECT_NE(Director::findPanel<PanelAdDialog>(), nullptr);
    d->button_no->dispatch(EventType::Click);
    frames(30);
    EXPECT_EQ(Director::findPanel<PanelAdDialog>(), nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(sures, 0);
}

TEST_F(AdDialog, AnotherContextClosesItWithALog) {
    // A plain string stands where the dialog expects its own context type. The dialog must close
    // itself and log the reason, without a tap.
    auto d = Director::openPanel<PanelAdDialog>(std::string("nope"));
    frames(5);
    EXPECT_EQ(Director::findPanel<PanelAdDialog>(), nullptr);
    EXPECT_TRUE(log.contains("PanelAdDialog: the context is not an ad offer; closed"));
}

} // namespace
