// Controllers (named page sets of a component), gears (per-page property values of a node) and
// transitions (named timelines of a component).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Event.h"
#include "platform/ui/Node.h"
#include "platform/ui/Tween.h"

namespace plat::ui {

class Controller {
  public:
    Controller() = default;
    explicit Controller(std::string name, std::vector<std::string> pages = {});

    std::string name;
    Component* parent = nullptr;

    int pageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<std::string>& pages() const { return pages_; }
    void addPage(const std::string& page) { pages_.push_back(page); }
    int pageIndexOf(const std::string& page) const;

    int selectedIndex() const { return selected_; }
    // The setter: changes the page, applies the gears and fires Changed.
    void selectedIndex(int i);
    // Changes the page and applies the gears without firing Changed.
    void setSelectedIndex(int i);
    std::string selectedPage() const;
    void selectedPage(const std::string& page);
    void setSelectedPage(const std::string& page);
    int previousIndex() const { return previous_; }

    EventListener& onChanged() { return changed_; }

  private:
    void change(int i, bool notify);

    std::vector<std::string> pages_;
    int selected_ = 0;
    int previous_ = -1;
    EventListener changed_;
};

// One property of a node per controller page.
class Gear {
  public:
    struct Value {
        float a = 0, b = 0, c = 0, d = 0;
        std::string s;
        Color col;
    };

    Gear(Node* owner, GearType type);

    GearType type() const { return type_; }
    Controller* controller() const { return controller_; }
    void setController(Controller* c) { controller_ = c; }

    // Display: the pages on which the node shows.
    std::vector<int> pages;
    // Value gears.
    std::map<int, Value> values;
    Value defaultValue;
    bool tween = false;
    float duration = 0.3f;
    float delay = 0;
    Ease ease = tw::kDefaultEase;

    bool showsOn(int page) const;
    void apply(bool immediately);
    // Stores the owner's current value as the value of the selected page.
    void updateState();
    Value capture() const;

  private:
    void set(const Value& v);
    Node* owner_;
    GearType type_;
    Controller* controller_ = nullptr;
    UiTween::Ptr running_;
};

enum class TransitionItemType {
    XY,
    Size,
    Scale,
    Alpha,
    Rotation,
    Visible,
    Color,
    Animation,
    Controller,
    Text,
    Shake
};

class Transition : public std::enable_shared_from_this<Transition> {
  public:
    struct Value {
        float a = 0, b = 0, c = 0, d = 0;
        bool has[2] = {true, true};
        std::string s;
        Color col;
        bool flag = false;
    };
    struct Item {
        float time = 0;
        std::string target; // child name; empty: the owner itself
        TransitionItemType type = TransitionItemType::Alpha;
        bool tween = false;
        float duration = 0;
        Ease ease = tw::kDefaultEase;
        Value from, to;
        // runtime
        Node* node = nullptr;
        bool started = false, done = false;
    };

    std::string name;
    Component* owner = nullptr;
    std::vector<Item> items;

    // Plays `times` times (-1 forever) after `delay`; onComplete runs after the last play.
    void play(std::function<void()> onComplete = {}, int times = 1, float delay = 0);
    void playReverse(std::function<void()> onComplete = {}, int times = 1, float delay = 0);
    // Ends the play; with setToComplete every item takes its end value first.
    void stop(bool setToComplete = true, bool processCallback = false);
    bool playing() const { return playing_; }
    float totalDuration() const;
    void setAutoPlay(bool v) { autoPlay_ = v; }
    bool autoPlay() const { return autoPlay_; }

    bool step(float dt);

  private:
    void resolve();
    void restartLoop();
    void applyItem(Item& it, float t);
    void setValue(Item& it, const Value& v);

    bool playing_ = false;
    bool reversed_ = false;
    bool autoPlay_ = false;
    int times_ = 1;
    float delay_ = 0;
    float elapsed_ = 0;
    uint64_t session_ = 0;
    std::function<void()> onComplete_;
};

} // namespace plat::ui
