#include "UiTestUtil.h"

namespace uitest {
namespace {

class UiPackage : public UiTest {};

// A game widget: it binds its nodes after the package build.
struct Widget : Component {
    std::shared_ptr<Button> title;
    // Set from the child count at the moment the hook runs, which shows whether the build came
    // first.
    bool builtSawChildren = false;
    int built = 0;
    void onBuiltFromPackage() override {
        ++built;
        builtSawChildren = numChildren() > 0;
    }
};

// Its own type lets a cast tell a registered class from a plain Button, and the counter shows how
// often the hook ran.
struct GameButton : Button {
    int built = 0;
    void onBuiltFromPackage() override { ++built; }
};

TEST_F(UiPackage, AtlasesAreRequestedByPrefixAndLoadAllWaitsForEveryAnswer) {
    // The atlas request stays open here until answerAtlases is called, so the waiting state can be
    // observed.
    Package* p = loadSampleDeferred();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name(), "sample");
    EXPECT_EQ(requested, (std::vector<std::string>{dataDir() + "/sample/sample_atlas0.png"}));
    bool done = false;
    p->loadAllAssets([&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_EQ(Package::getImageTexture("ui://sample/Gem1"), nullptr);
    // Even a failed load settles the request: the callback runs, and the lookup below still gives
    // null, so done does not mean that textures exist.
    answerAtlases(false); // a null answer counts
    EXPECT_TRUE(done);
    EXPECT_EQ(Package::getImageTexture("ui://sample/Gem1"), nullptr);
    // Once loaded, later waits complete at once.
    bool again = false;
    p->loadAllAssets([&] { again = true; });
    EXPECT_TRUE(again);
}

TEST_F(UiPackage, ItemsByUrl) {
    ASSERT_NE(loadSample(), nullptr);
    PackageItem* gem = Package::getItemByURL("ui://sample/Gem1");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->type, PackageItemType::Image);
    EXPECT_EQ(gem->url(), "ui://sample/Gem1");
    auto tex = gem->texture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 16);
    EXPECT_EQ(Package::getItemByURL("ui://sample/Nope"), nullptr);
    EXPECT_EQ(Package::getItemByURL("ui://other/Gem1"), nullptr);
    EXPECT_EQ(Package::getItemByURL("sample/Gem1"), nullptr);
}

TEST_F(UiPackage, BuildsLayoutsWithChildrenOverridesAndGears) {
    ASSERT_NE(loadSample(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObjectFromURL("ui://sample/Main"));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->size(), (Vec2{1024, 576}));
    auto ok = std::dynamic_pointer_cast<Button>(main->getChild("okButton"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->title(), "OK");
    // The button passes its title on to the child named title, so both must agree.
    EXPECT_EQ(ok->getChild("title")->text(), "OK");
    EXPECT_EQ(ok->xy(), (Vec2{600, 400}));
    auto caption = std::dynamic_pointer_cast<TextField>(main->getChild("caption"));
    ASSERT_TRUE(caption);
    EXPECT_FLOAT_EQ(caption->textWidth(), 5 * 20); // 0.5 x 40 per glyph
    EXPECT_FLOAT_EQ(caption->width(), 100);
    // The i18n controller's display gear: shown on page 1 only.
    auto hint = main->getChild("hint");
    EXPECT_FALSE(hint->effectiveVisible());
    main->getController("i18n")->selectedIndex(1);
    EXPECT_TRUE(hint->effectiveVisible());
    auto icon = std::dynamic_pointer_cast<Loader>(main->getChild("icon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->url(), "ui://sample/Gem2");
    EXPECT_FALSE(icon->loadFailed());
}

TEST_F(UiPackage, RegisteredClassesAreBuiltInLayoutsListsAndCode) {
    ASSERT_NE(loadSample(), nullptr);
    int made = 0;
    // Registration has to come before the layout is built, since the class is chosen when a child
    // is created. The lambda counts its calls: one for the layout's okButton and one for the
    // object made from code, so made ends at 2.
    Factory::registerClass("ui://sample/Btn", [&] {
        ++made;
        return std::make_shared<GameButton>();
    });
    Factory::registerClass<Widget>("ui://sample/Row");
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    ASSERT_TRUE(main);
    auto ok = std::dynamic_pointer_cast<GameButton>(main->getChild("okButton"));
    ASSERT_TRUE(ok) << "the layout's child is the registered class";
    EXPECT_EQ(ok->built, 1);
    EXPECT_EQ(ok->title(), "OK");
    // From code.
    auto code = std::dynamic_pointer_cast<GameButton>(Package::createObject("sample", "Btn"));
    ASSERT_TRUE(code);
    EXPECT_EQ(made, 2);
    // As list rows: the build runs before onBuiltFromPackage.
    auto list = std::dynamic_pointer_cast<List>(main->getChild("items"));
    ASSERT_TRUE(list);
    // The rows read below come into being when the count is set, after Row was registered, so they
    // are Widgets.
    list->setItemCount(2);
    auto row = std::dynamic_pointer_cast<Widget>(list->getChildAt(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->built, 1);
    EXPECT_TRUE(row->builtSawChildren);
    // Unregistered urls stay plain kinds.
    Factory::unregisterClass("ui://sample/Btn");
    auto plain = Package::createObject("sample", "Btn");
    EXPECT_FALSE(std::dynamic_pointer_cast<GameButton>(plain));
    EXPECT_TRUE(std::dynamic_pointer_cast<Button>(plain));
}

TEST_F(UiPackage, ErrorsNameTheFileAndTheItemAndGiveNull) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string expect;
    };
    std::vector<Case> cases = {
        {"not json", "{\"format\": ", "malformed description"},
        {"wrong format", R"({"format":"uipkg/0","name":"bad"})", "format is not"},
        {"no name", R"({"format":"uipkg/1"})", "no package name"},
        {"unknown child type",
         R"({"format":"uipkg/1","name":"bad","components":{"Panel":{"children":[{"type":"widget","name":"w"}]}}})",
         "component 'Panel', child 'w': unknown type 'widget'"},
        {"bad size", R"({"format":"uipkg/1","name":"bad","components":{"Panel":{"size":[1]}}})",
         "component 'Panel': malformed \"size\""},
        {"image atlas",
         R"({"format":"uipkg/1","name":"bad","atlases":[],"images":{"g":{"atlas":"a9","rect":[0,0,1,1]}}})",
         "image 'g': unknown atlas 'a9'"},
    };
    for (auto& c : cases) {
        // The log is emptied per case so that the count of one below belongs to this input alone.
        log->clear();
        EXPECT_EQ(Package::addPackage(c.bytes, "Assets/Game/fgui/bad/bad", {}), nullptr) << c.what;
        const auto errs = errors();
        ASSERT_EQ(errs.size(), 1u) << c.what;
        EXPECT_NE(errs[0].find("Assets/Game/fgui/bad/bad_fui.bytes"), std::string::npos) << errs[0];
        EXPECT_NE(errs[0].find(c.expect), std::string::npos) << errs[0];
    }
    // Missing package and component.
    log->clear();
    EXPECT_EQ(Package::createObject("nopkg", "Panel"), nullptr);
    EXPECT_TRUE(loggedError("package 'nopkg' is not loaded (ui://nopkg/Panel)"));
    ASSERT_NE(loadSample(), nullptr);
    EXPECT_EQ(Package::createObjectFromURL("ui://sample/Missing"), nullptr);
    EXPECT_TRUE(loggedError("sample_fui.bytes: no item 'Missing' in package 'sample'"));
    // A layout that names a missing component fails as a whole.
    log->clear();
    // Loading succeeds although Gone does not exist; the reference is looked up when P is created,
    // and one missing child then makes the whole result null.
    ASSERT_NE(Package::addPackage(R"({"format":"uipkg/1","name":"holey","components":{"P":{"children":[
        {"type":"component","name":"c","src":"Gone"}]}}})",
                                  "x/holey", {}),
              nullptr);
    EXPECT_EQ(Package::createObject("holey", "P"), nullptr);
    EXPECT_TRUE(loggedError("x/holey_fui.bytes: component 'P', child 'c': component 'Gone' not found"));
}

TEST_F(UiPackage, ListRendersEveryRowAndPoolsThem) {
    ASSERT_NE(loadSample(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    root->addChild(main);
    auto list = std::dynamic_pointer_cast<List>(main->getChild("items"));
    ASSERT_TRUE(list);
    std::vector<int> rendered;
    list->setItemRenderer([&](int i, const NodePtr& row) {
        rendered.push_back(i);
        row->setText("row " + std::to_string(i));
    });
    list->setItemCount(5);
    EXPECT_EQ(rendered, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list->numItems(), 5);
    EXPECT_FLOAT_EQ(list->getChildAt(1)->y(), 54); // 50 + gap 4
    NodePtr third = list->getChildAt(2);
    rendered.clear();
    list->setItemCount(2);
    EXPECT_EQ(rendered, (std::vector<int>{0, 1}));
    // Going from 5 rows to 2 puts 3 in the pool, and the remaining two are rendered again. Growing
    // to 3 takes one back out, which leaves 2.
    EXPECT_EQ(list->poolSize(), 3u);
    list->setItemCount(3);
    EXPECT_EQ(list->poolSize(), 2u);
    EXPECT_EQ(list->getChildAt(2)->text(), "row 2");
}

TEST_F(UiPackage, VirtualListReusesCells) {
    ASSERT_NE(loadSample(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    root->addChild(main);
    auto list = std::dynamic_pointer_cast<List>(main->getChild("items"));
    list->setVirtualMode();
    std::map<Node*, int> boundTo;
    int calls = 0;
    list->setItemRenderer([&](int i, const NodePtr& row) {
        boundTo[row.get()] = i;
        ++calls;
    });
    list->setItemCount(1000);
    // 200 px high, 54 px a row: 4 lines visible plus one.
    EXPECT_LE(list->numChildren(), 5);
    EXPECT_GE(list->numChildren(), 4);
    // The cells made at the top of the list; after the jump each child of the list must come from
    // this set.
    std::set<Node*> cells;
    for (auto& c : list->children())
        cells.insert(c.get());
    // 54 px per row times 500 is 27000, which puts item 500 exactly at the top edge.
    list->setScrollPos({0, 54 * 500});
    EXPECT_EQ(list->childIndexToItemIndex(0), 500);
    for (auto& c : list->children())
        EXPECT_TRUE(cells.count(c.get())) << "a new cell was made";
    EXPECT_EQ(boundTo[list->getChildAt(0).get()], 500);
    list->scrollToView(999);
    EXPECT_EQ(list->childIndexToItemIndex(list->numChildren() - 1), 999);
    // Cells in use and in the pool are counted together, so the bound holds for all cells kept,
    // not just those on display; it must not grow with the 1000 items.
    EXPECT_LE(list->poolSize() + list->numChildren(), 6u);
}

TEST_F(UiPackage, CheckRowFlipsBeforeClickItemHandlers) {
    ASSERT_NE(loadSample(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    root->addChild(main);
    auto list = std::dynamic_pointer_cast<List>(main->getChild("items"));
    list->setItemCount(3);
    std::vector<std::string> log;
    // The clicked row travels in e.data as a NodePtr; any_cast throws for any other stored type.
    // The handler reads selected() at once, so a row that flipped after the handlers would log the
    // opposite state.
    list->onClickItem().add([&](EventContext& e) {
        auto row = std::dynamic_pointer_cast<Button>(std::any_cast<NodePtr>(e.data));
        log.push_back(std::to_string(list->getChildIndex(row.get())) + (row->selected() ? " on" : " off"));
    });
    // Row 1 sits at y 54..104 inside the list at (20, 300).
    tap({30, 300 + 60});
    tap({30, 300 + 60});
    tap({30, 300 + 5});
    EXPECT_EQ(log, (std::vector<std::string>{"1 on", "1 off", "0 on"}));
}

TEST_F(UiPackage, SingleSelectionOfCommonRows) {
    auto list = std::make_shared<List>();
    list->setSize(100, 300);
    // These rows are built by hand instead of from a package, so the loop sets their size and
    // makes them opaque, which lets a tap on their empty area hit them.
    for (int i = 0; i < 3; ++i) {
        auto b = std::make_shared<Button>();
        b->setSize(100, 50);
        b->setOpaque(true);
        list->addRow(b);
    }
    list->setItemCount(3);
    root->addChild(list);
    tap({10, 10});
    EXPECT_EQ(list->selectedIndex(), 0);
    tap({10, 60});
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_FALSE(std::static_pointer_cast<Button>(list->getChildAt(0))->selected());
    list->setSelectedIndex(2);
    EXPECT_EQ(list->selection(), std::vector<int>{2});
}

TEST_F(UiPackage, NoClickAfterAListScrollOfMoreThanTenPixels) {
    ASSERT_NE(loadSample(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    root->addChild(main);
    auto list = std::dynamic_pointer_cast<List>(main->getChild("items"));
    list->setItemCount(20);
    int items = 0;
    list->onClickItem().add([&](EventContext&) { ++items; });
    // Scrolling already happens on a short drag, while the click is given up after more than ten
    // pixels. The 6 px drag scrolls to 6 and still clicks; the 20 px drag adds up to 26 and leaves
    // the count at 1.
    root->touchBegin(1, {30, 400});
    root->touchMove(1, {30, 394});
    root->touchEnd(1, {30, 394}); // 6 px: still a click
    EXPECT_EQ(items, 1);
    EXPECT_FLOAT_EQ(list->scrollPos().y, 6);
    root->touchBegin(1, {30, 400});
    root->touchMove(1, {30, 380});
    root->touchEnd(1, {30, 380});
    EXPECT_EQ(items, 1);
    EXPECT_FLOAT_EQ(list->scrollPos().y, 26);
}

// A replaceable loader with an asynchronous external load, as a game would write it.
struct WebLoader : Loader {
    // Shared by all instances and holding plain pointers, so it keeps no loader alive; the test
    // clears it first because it outlives a single test.
    static std::vector<WebLoader*> pending;
    std::string requestedUrl;
    int freed = 0;
    void loadExternal() override {
        requestedUrl = url();
        pending.push_back(this);
    }
    void freeExternal(const UiTexturePtr& t) override {
        ++freed;
        Loader::freeExternal(t);
    }
    // The answer arrives: dropped when the url changed since.
    void arrive(const std::string& forUrl, UiTexturePtr tex) {
        // Compares with the current url, not the first requested one: after b was replaced by c,
        // an answer for b returns here and leaves the loader waiting for c.
        if (isDisposed() || forUrl != url()) return;
        if (tex)
            onExternalLoadSuccess(std::move(tex));
        else
            onExternalLoadFailed();
    }
};
std::vector<WebLoader*> WebLoader::pending;

TEST_F(UiPackage, LoaderClassIsReplaceableAndHandlesFailureAndLateImages) {
    WebLoader::pending.clear();
    // Must be set before Main is built, because the icon's loader is created during that build.
    Factory::setLoaderClass<WebLoader>();
    ASSERT_NE(loadSample(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    auto l = std::dynamic_pointer_cast<WebLoader>(main->getChild("icon"));
    ASSERT_TRUE(l) << "every loader of every layout is the game's class";
    // Package urls don't go through the external hook.
    EXPECT_TRUE(l->texture());
    EXPECT_TRUE(WebLoader::pending.empty());

    l->setURL("https://example.invalid/a.png");
    EXPECT_TRUE(l->loading());
    EXPECT_FALSE(l->texture());
    l->arrive("https://example.invalid/a.png", nullptr);
    EXPECT_TRUE(l->loadFailed());
    EXPECT_FALSE(l->texture());

    // A late image for a url that was replaced is dropped.
    l->setURL("https://example.invalid/b.png");
    l->setURL("https://example.invalid/c.png");
    auto img = UiTexture::solid(4, 4, Color::white());
    l->arrive("https://example.invalid/b.png", img);
    EXPECT_FALSE(l->texture());
    l->arrive("https://example.invalid/c.png", img);
    EXPECT_EQ(l->texture(), img);
    // A texture wrapper that does not own its pixels only drops itself when released.
    auto shared = UiTexture::solid(2, 2, Color::black());
    auto wrap = std::make_shared<UiTexture>(shared->bitmap(), false);
    l->setURL("https://example.invalid/d.png");
    // Moving from c to d gives up image c, the first external image that was shown. Neither the
    // package texture nor the urls a and b, which never got an image, went through freeExternal.
    EXPECT_EQ(l->freed, 1);
    l->arrive("https://example.invalid/d.png", wrap);
    l->setURL("");
    EXPECT_EQ(l->freed, 2);
    EXPECT_TRUE(wrap->released());
    EXPECT_TRUE(shared->valid());
}

TEST_F(UiPackage, LateAtlasShowsInImagesMadeBeforeIt) {
    ASSERT_NE(loadSampleDeferred(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    ASSERT_TRUE(main);
    auto gem = std::dynamic_pointer_cast<Image>(main->getChild("gem"));
    ASSERT_TRUE(gem);
    EXPECT_FALSE(gem->texture());
    root->addChild(main);
    DrawList dl;
    // This draw happens while the image has no texture, so drawing has to cope with null; after
    // the answer the same Image object has its texture without being built again.
    root->buildDrawList(dl);
    answerAtlases(true);
    root->buildDrawList(dl);
    EXPECT_TRUE(gem->texture());
}

} // namespace
} // namespace uitest
