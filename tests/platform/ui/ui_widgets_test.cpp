#include "UiTestUtil.h"

#include <functional>

namespace uitest {
namespace {

const char* kWidgets = R"({"format":"uipkg/1","name":"w","components":{
  "Bar":{"size":[200,20],"extension":"progressbar","progressbar":{"min":0,"max":200,"value":50},
    "children":[{"type":"graph","name":"bar","size":[200,20],"graph":{"shape":"rect","fillColor":"#00ff00"}},
                {"type":"text","name":"title","size":[200,20],"text":{"text":"","size":12,"autoSize":"none"}}]},
  "Knob":{"size":[200,20],"extension":"slider","slider":{"min":0,"max":10,"value":0,"wholeNumbers":true},
    "children":[{"type":"graph","name":"bar","size":[200,20],"graph":{"shape":"rect"}},
                {"type":"graph","name":"grip","size":[10,20],"graph":{"shape":"rect"}}]},
  "Pick":{"size":[100,30],"extension":"combobox","combobox":{"items":["one","two","three"],"values":["1","2","3"]},
    "children":[{"type":"text","name":"title","size":[100,30],"text":{"text":"","size":12,"autoSize":"none"}}]}
}})";

class UiWidgets : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NE(Package::addPackage(kWidgets, "t/w", {}), nullptr);
    }
};

TEST_F(UiWidgets, ProgressBarScalesItsBarAndTitle) {
    auto bar = std::dynamic_pointer_cast<ProgressBar>(Package::createObject("w", "Bar"));
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->getChild("bar")->width(), 50);
    EXPECT_EQ(bar->getChild("title")->text(), "25%");
    bar->setValue(200);
    EXPECT_FLOAT_EQ(bar->getChild("bar")->width(), 200);
    root->addChild(bar);
    bar->tweenValue(100, 1)->setEase(Ease::Linear);
    EXPECT_FLOAT_EQ(bar->value(), 100); // the value is set at once, the bar follows
    root->update(0.5f);
    EXPECT_FLOAT_EQ(bar->getChild("bar")->width(), 150);
}

TEST_F(UiWidgets, SliderDragChangesTheValueAndFiresChanged) {
    auto s = std::dynamic_pointer_cast<Slider>(Package::createObject("w", "Knob"));
    ASSERT_TRUE(s);
    s->setXY(100, 100);
    root->addChild(s);
    std::vector<float> seen;
    s->onChanged().add([&](EventContext&) { seen.push_back(s->value()); });
    root->touchBegin(1, {100 + 82, 110}); // 4.1 of 10: whole numbers
    root->touchMove(1, {100 + 160, 110});
    root->touchMove(1, {900, 110}); // beyond the end: clamped
    root->touchEnd(1, {900, 110});
    EXPECT_EQ(seen, (std::vector<float>{4, 8, 10}));
    EXPECT_FLOAT_EQ(s->getChild("grip")->x(), 195);
    s->setValue(5); // from code: no Changed
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(UiWidgets, ComboBoxPicksFromItsDropdown) {
    auto c = std::dynamic_pointer_cast<ComboBox>(Package::createObject("w", "Pick"));
    ASSERT_TRUE(c);
    c->setXY(10, 10);
    root->addChild(c);
    EXPECT_EQ(c->selectedIndex(), 0);
    EXPECT_EQ(c->text(), "one");
    int changed = 0;
    c->onChanged().add([&](EventContext&) { ++changed; });
    tap({20, 20});
    ASSERT_NE(c->dropdown(), nullptr);
    ASSERT_EQ(c->dropdown()->numItems(), 3);
    EXPECT_EQ(c->dropdown()->parent(), root.get());
    // Rows are 30 high under the box at y 40: the third row is at 100..130.
    tap({20, 105});
    EXPECT_EQ(c->selectedIndex(), 2);
    EXPECT_EQ(c->value(), "3");
    EXPECT_EQ(c->text(), "three");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(c->dropdown()->parent(), nullptr);
    c->setSelectedIndex(1);
    EXPECT_EQ(changed, 1);
    // A tap outside closes the drop-down and changes nothing; a tap on the box toggles it.
    tap({20, 20});
    ASSERT_EQ(c->dropdown()->parent(), root.get());
    tap({500, 300});
    EXPECT_EQ(c->dropdown()->parent(), nullptr);
    EXPECT_EQ(c->selectedIndex(), 1);
    tap({20, 20});
    EXPECT_EQ(root->popup(), c->dropdown());
    tap({20, 20});
    EXPECT_EQ(root->popup(), nullptr);
    EXPECT_EQ(changed, 1);
}

TEST_F(UiWidgets, TextInputFiresChangedOnTyping) {
    auto in = std::make_shared<TextInput>();
    in->setSize(100, 20);
    in->maxLength = 4;
    root->addChild(in);
    int changed = 0;
    in->onChanged().add([&](EventContext&) { ++changed; });
    tap({5, 5});
    EXPECT_EQ(root->focusedInput(), in.get());
    in->insertText("ab");
    in->insertText("cde");
    EXPECT_EQ(in->text(), "abcd");
    in->deleteBackward();
    EXPECT_EQ(in->text(), "abc");
    EXPECT_EQ(changed, 3);
    in->setText("zz"); // from code
    EXPECT_EQ(changed, 3);
}

} // namespace
} // namespace uitest

namespace uitest {
namespace {

// Headless metrics that count the glyphs measured, so a test sees when text is laid out.
struct CountingFont : FixedMetricsFont {
    mutable int measured = 0;
    float advance(char32_t c, float size) const override {
        ++measured;
        return FixedMetricsFont::advance(c, size);
    }
};

} // namespace

// A text field lays its text out again only when what it shows or how it is set changes; a new
// colour recolours the laid glyphs and leaves colours given by markup.
TEST_F(UiWidgets, TextIsLaidOutOnlyWhenItsShapeChanges) {
    auto font = std::make_shared<CountingFont>();
    FontManager::registerFont("counting", std::static_pointer_cast<IFont>(font));
    auto t = std::make_shared<TextField>();
    t->setFont("counting");
    t->setUbbEnabled(true);
    t->setText("a[color=#ff0000]b[/color]c");
    struct Case {
        const char* what;
        std::function<void()> change;
        bool relaid;
    };
    const Case cases[] = {
        {"a colour", [&] { t->setColor(Color::white()); }, false},
        {"the same text", [&] { t->setText("a[color=#ff0000]b[/color]c"); }, false},
        {"another text", [&] { t->setText("[color=#ff0000]b[/color]cd"); }, true},
        {"a size", [&] { t->setFontSize(20); }, true},
        {"another colour", [&] { t->setColor(Color{0, 0, 1, 1}); }, false},
        {"the same size", [&] { t->setFontSize(20); }, false},
        {"markup off", [&] { t->setUbbEnabled(false); }, true},
    };
    for (const Case& c : cases) {
        const int before = font->measured;
        c.change();
        EXPECT_EQ(font->measured != before, c.relaid) << c.what;
    }
    t->setUbbEnabled(true);
    t->setColor(Color::white());
    const auto& g = t->layout().glyphs;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(g[1].color, Color::white());
    EXPECT_EQ(g[2].color, Color::white());
    EXPECT_FLOAT_EQ(t->width(), 30);
    FontManager::unregisterFont("counting");
}

// An input's prompt is a plain field: a later colour change shows the prompt as it is now.
TEST_F(UiWidgets, TextInputShowsItsCurrentPromptOnAColourChange) {
    auto in = std::make_shared<TextInput>();
    in->promptText = "name";
    in->setColor(Color::white());
    EXPECT_EQ(in->layout().glyphs.size(), 4u);
    in->promptText = "your name";
    in->setColor(Color::black());
    EXPECT_EQ(in->layout().glyphs.size(), 9u);
}

} // namespace uitest
