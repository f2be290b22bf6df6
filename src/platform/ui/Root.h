// The UI root: content scale to the design size, touch dispatch (UiInput phase), per-frame update (UiUpdate
// phase) and the draw list (Render phase).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/DesignSize.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Node.h"

namespace plat::ui {

class TextInput;

enum class Match { Width, Height, WidthOrHeight };

class Root : public Component {
  public:
    Root();
    ~Root() override;
    // The root that the toolkit's own code uses (the last one made that is alive).
    static Root* inst();
    bool isRoot() const override { return true; }

    void setScreenSize(float w, float h);
    // scale = min(W / dw, H / dh) for WidthOrHeight; the root's size is screen / scale.
    void setDesignSize(float w, float h, Match m);
    float contentScale() const { return scale_; }
    Vec2 screenSize() const { return screen_; }
    Vec2 designSize() const { return design_; }
    // Called after the root's size changes (the window resized or turned); a handler whose
    // owner is gone is dropped.
    void onResized(const std::shared_ptr<Node>& owner, std::function<void(Root&)> fn);

    // UiInput phase: touches in window pixels, y down. The mouse is touch 0.
    void touchBegin(int id, Vec2 screen);
    void touchMove(int id, Vec2 screen);
    void touchEnd(int id, Vec2 screen);
    void cancelTouch(int id); // drops the touch: no end, no click
    bool isTouchDown(int id) const;
    Vec2 touchPosition(int id) const;
    int touchCount() const;
    void captureTouch(Node* n, int touchId);
    void releaseCapture(Node* n, int touchId = -1);
    // No click follows the touch's end (a list scrolled).
    void cancelClick(int touchId);
    TextInput* focusedInput() const;
    void setFocus(TextInput* t);
    // A pop-up (a drop-down list) on top of everything; a touch that begins outside it and
    // outside its owner closes it. One at a time: showing another closes the first.
    void showPopup(const NodePtr& popup, Node* owner);
    void hidePopup();
    Node* popup() const;

    // UiUpdate phase: toolkit tweens, timers, transitions, then onUpdate of nodes on stage and visible.
    void update(float unscaledDt);

    // Hit test at a screen point.
    Node* hitTestScreen(Vec2 screen);

    // Render phase: the whole UI in screen pixels, children in child order.
    void buildDrawList(DrawList& out);
    static void drawNode(Node& n, DrawContext& dc);
    // A node's content and children under the given transform, ignoring the node's own.
    static void drawSubtreeInto(Node& n, DrawContext& dc);
    // The subtree of a node, drawn as if it stood at the origin of a w x h target.
    static void drawSubtree(Node& n, DrawList& out, float scale);

  private:
    struct Touch {
        bool down = false;
        Vec2 beginPos, pos;
        std::vector<NodeRef<>> beginChain; // deepest first
        std::vector<NodeRef<>> captured;
        std::vector<NodeRef<>> hover;
        bool clickCancelled = false;
    };
    Touch& touch(int id) { return touches_[id]; }
    void updateHover(Touch& t, int id, Node* hit, Vec2 pos);
    void sendRoll(Touch& t, const std::vector<NodePtr>& newHover, int id, Vec2 pos);
    static std::vector<NodePtr> chainOf(Node* n);
    EventContext touchContext(EventType type, Node* initiator, int id, Vec2 screen);

    Vec2 screen_ = kDesignSize.units();
    Vec2 design_ = kDesignSize.units();
    float scale_ = 1;
    Match match_ = Match::WidthOrHeight;
    std::map<int, Touch> touches_;
    std::vector<std::pair<NodeRef<>, std::function<void(Root&)>>> resized_;
    NodeRef<> focus_;
    NodeRef<> popup_, popupOwner_;
    std::vector<NodePtr> updateList_;
    std::vector<Node*> updateStack_;
    bool updating_ = false;
    Root* prevInst_ = nullptr;
};

} // namespace plat::ui
