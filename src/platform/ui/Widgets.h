// The node kinds of the toolkit.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Texture.h"
#include "platform/ui/Tween.h"

namespace plat::ui {

class Controller;
class TextField;

enum class FillMethod { None, Horizontal, Vertical, Radial90, Radial180, Radial360 };

// ---- Image ---------------------------------------------------------------------------------

class Image : public Node {
  public:
    Image();
    const UiTexturePtr& texture() const { return texture_; }
    void setTexture(UiTexturePtr t);
    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float a) { fillAmount_ = clamp01(a); }
    int fillOrigin = 0; // which edge or corner the fill starts from
    bool fillClockwise = true;
    bool hasScale9 = false;
    Rect scale9; // in texture pixels

    void setupBeforeAdd(const Json& d, BuildContext& bc) override;
    void drawContent(DrawContext& dc) override;

  private:
    UiTexturePtr texture_;
    Color color_ = Color::white();
    FillMethod fillMethod_ = FillMethod::None;
    float fillAmount_ = 1;
};

// Draws a texture into a node-sized box with fill, scale-9 and fill methods.
void drawTextureBox(DrawContext& dc, const UiTexture* tex, Rect box, Color c, FillMethod fm, float amount,
                    int origin, bool clockwise, const Rect* scale9);

// ---- MovieClip -----------------------------------------------------------------------------

class MovieClip : public Node {
  public:
    struct Frame {
        UiTexturePtr texture;
        float delay = 0; // extra time on this frame
    };
    MovieClip();
    std::vector<Frame> frames;
    float interval = 0.1f;
    float repeatDelay = 0;
    bool swing = false;

    bool playing() const { return playing_; }
    void setPlaying(bool p) { playing_ = p; }
    int frame() const { return frame_; }
    void setFrame(int f);
    float timeScale = 1;
    // Plays from `start` to `end` (-1: last) `times` times (0: forever), then rests on `endAt`
    // (-1: `end`) and fires PlayEnd.
    void play(int start = 0, int end = -1, int times = 0, int endAt = -1);
    void advance(float dt);
    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }

    void onUpdate(float dt) override;
    void setupBeforeAdd(const Json& d, BuildContext& bc) override;
    void drawContent(DrawContext& dc) override;

  private:
    bool playing_ = true;
    int frame_ = 0;
    float acc_ = 0;
    int start_ = 0, end_ = -1, times_ = 0, endAt_ = -1;
    bool settings_ = false;
    bool reversed_ = false;
    Color color_ = Color::white();
};

// ---- Graph ---------------------------------------------------------------------------------

// A polyline drawn as a thick line with optional round caps.
class LineMesh {
  public:
    std::vector<Vec2> points;
    float lineWidth = 1;
    bool roundEnds = false;
    Color color = Color::white();
    void clear() {
        points.clear();
        dirty = true;
    }
    void markDirty() { dirty = true; }
    bool dirty = true;
};

// Shows an engine object inside a graph node.
class EngineWrapper {
  public:
    explicit EngineWrapper(SceneObject* obj = nullptr);
    SceneObject* object() const { return obj_.get(); }
    void setObject(SceneObject* obj);
    // Drawing order among the wrapped objects of one node (stored for the renderer).
    int sortingOrder = 0;

  private:
    ObjRef obj_;
};

class Graph : public Node {
  public:
    enum class Shape { None, Rect, Ellipse, Polygon, Line };
    Graph();
    void drawRect(float w, float h, float lineSize, Color lineColor, Color fillColor);
    void drawEllipse(float w, float h, Color fillColor);
    void drawPolygon(std::vector<Vec2> points, Color fillColor, float lineSize = 0, Color lineColor = {});
    void clearGraphics();
    Shape shape() const { return shape_; }
    Color color() const override { return fill_; }
    void setColor(Color c) override { fill_ = c; }
    float lineSize() const { return lineSize_; }
    Color lineColor() const { return lineColor_; }
    LineMesh& lineMesh();
    bool hasLineMesh() const { return line_ != nullptr; }
    void markDirty() {
        if (line_) line_->markDirty();
    }
    // Reparents the wrapped object under this node's engine object (at its local origin, y up),
    // where the renderer draws it after the node's UI children.
    void setNativeObject(std::shared_ptr<EngineWrapper> w);
    const std::shared_ptr<EngineWrapper>& nativeObject() const { return native_; }

    void setupBeforeAdd(const Json& d, BuildContext& bc) override;
    void drawContent(DrawContext& dc) override;

  private:
    Shape shape_ = Shape::None;
    float lineSize_ = 0;
    Color lineColor_ = Color::black();
    Color fill_ = Color::white();
    std::vector<Vec2> polygon_;
    std::unique_ptr<LineMesh> line_;
    std::shared_ptr<EngineWrapper> native_;
};

// ---- Text ----------------------------------------------------------------------------------

enum class AutoSize { None, Both, Height, Shrink };

class TextField : public Node {
  public:
    TextField();
    std::string text() const override { return text_; }
    void setText(const std::string& t) override;
    const TextStyle& style() const { return style_; }
    void setFont(const std::string& f) {
        style_.font = f;
        relayout();
    }
    void setFontSize(float s) {
        style_.size = s;
        relayout();
    }
    float fontSize() const { return style_.size; }
    Color color() const override { return style_.color; }
    // Recolours the laid glyphs; the layout stays.
    void setColor(Color c) override;
    void setBold(bool b) { style_.bold = b; }
    AlignH align() const { return align_; }
    void setAlign(AlignH a) { align_ = a; }
    AlignV verticalAlign() const { return valign_; }
    void setVerticalAlign(AlignV a) { valign_ = a; }
    AutoSize autoSize() const { return autoSize_; }
    void setAutoSize(AutoSize a) {
        autoSize_ = a;
        relayout();
    }
    bool ubbEnabled() const { return ubb_; }
    void setUbbEnabled(bool v) {
        ubb_ = v;
        relayout();
    }
    bool singleLine = false;
    float leading = 3;
    float letterSpacing = 0;
    // Valid as soon as the text is set.
    float textWidth() const { return layout_.width; }
    float textHeight() const { return layout_.height; }
    const TextLayout& layout() const { return layout_; }

    void setupBeforeAdd(const Json& d, BuildContext& bc) override;
    void drawContent(DrawContext& dc) override;

  protected:
    void onSizeChanged() override;
    // Lays the text out again when what it was laid from changed (shown text, font, size,
    // markup, wrap width, spacing); sizes the field either way.
    void relayout();
    void recolor();
    virtual const std::string& displayText() const { return text_; }

    std::string text_;
    TextStyle style_;
    AlignH align_ = AlignH::Left;
    AlignV valign_ = AlignV::Top;
    AutoSize autoSize_ = AutoSize::Both;
    bool ubb_ = false;
    bool laying_ = false;
    float shrink_ = 1;
    TextLayout layout_;

  private:
    // What layout_ was laid from, and the runs kept for the next layout.
    struct LaidFrom {
        bool valid = false;
        std::string text;
        TextStyle style;
        bool ubb = false;
        float wrap = 0, leading = 0, letterSpacing = 0;
    };
    LaidFrom laid_;
    std::vector<TextRun> runs_;
};

class RichText : public TextField {
  public:
    RichText();
};

class TextInput : public TextField {
  public:
    TextInput();
    std::string promptText;
    int maxLength = 0;
    bool editable = true;
    bool password = false;
    // Typing: change the text and fire Changed.
    void insertText(const std::string& s);
    void deleteBackward();
    bool focused() const { return focused_; }
    void setFocused(bool f) { focused_ = f; }
    void setupBeforeAdd(const Json& d, BuildContext& bc) override;

    void setColor(Color c) override;

  protected:
    const std::string& displayText() const override;

  private:
    bool focused_ = false;
    mutable std::string shown_;
};

// ---- Loader --------------------------------------------------------------------------------

enum class LoaderFill { None, Scale, ScaleMatchHeight, ScaleMatchWidth, ScaleFree, ScaleNoBorder };

class Loader : public Node {
  public:
    Loader();
    ~Loader() override;
    const std::string& url() const { return url_; }
    void setURL(const std::string& url);
    std::string icon() const override { return url_; }
    void setIcon(const std::string& u) override { setURL(u); }
    // Shows a texture directly (the url is cleared).
    void setTexture(UiTexturePtr t);
    const UiTexturePtr& texture() const { return texture_; }
    // A component shown by a "ui://" url of a component.
    const NodePtr& content() const { return component_; }

    LoaderFill fill() const { return fill_; }
    void setFill(LoaderFill f) { fill_ = f; }
    AlignH align = AlignH::Left;
    AlignV verticalAlign = AlignV::Top;
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool v);
    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool loadFailed() const { return failed_; }
    bool loading() const { return loading_; }

    void setupBeforeAdd(const Json& d, BuildContext& bc) override;
    void drawContent(DrawContext& dc) override;
    Node* hitTest(Vec2 local) override;
    void dispose() override;

  protected:
    // For urls that are not "ui://": load and report with one of the two calls below.
    virtual void loadExternal();
    // Releases what loadExternal delivered.
    virtual void freeExternal(const UiTexturePtr& tex);
    void onExternalLoadSuccess(UiTexturePtr tex);
    void onExternalLoadFailed();

  private:
    void clearContent();
    void loadContent();
    void updateLayout();

    std::string url_;
    UiTexturePtr texture_;
    bool external_ = false;
    NodePtr component_;
    std::shared_ptr<MovieClip> clip_;
    LoaderFill fill_ = LoaderFill::None;
    bool autoSize_ = false;
    bool failed_ = false;
    bool loading_ = false;
    Color color_ = Color::white();
    Rect contentRect_;
};

// ---- Button --------------------------------------------------------------------------------

class Button : public Component {
  public:
    enum class Mode { Common, Check, Radio };
    Button();
    Mode mode() const { return mode_; }
    void setMode(Mode m) { mode_ = m; }
    std::string title() const { return title_; }
    void setTitle(const std::string& t);
    std::string text() const override { return title_; }
    void setText(const std::string& t) override { setTitle(t); }
    std::string icon() const override { return icon_; }
    void setIcon(const std::string& u) override;
    Color titleColor() const;
    void setTitleColor(Color c);
    bool selected() const { return selected_; }
    // Sets the state without firing Changed.
    void setSelected(bool s);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // With false a click changes nothing (lists manage their rows' selection).
    bool changeStateOnClick = true;
    // Radio groups: a selected button shows this page on that controller.
    Controller* relatedController = nullptr;
    int relatedPage = -1;

    static constexpr const char* UP = "up";
    static constexpr const char* DOWN = "down";
    static constexpr const char* OVER = "over";
    static constexpr const char* SELECTED_OVER = "selectedOver";
    static constexpr const char* DISABLED = "disabled";
    std::string state() const;

    void setupAfterAdd(const Json& d, BuildContext& bc) override;
    void onControllerChanged(Controller* c) override;

  protected:
    void constructExtension(const Json& compDesc, BuildContext& bc) override;
    void setState(const std::string& page);
    void syncState();

    Mode mode_ = Mode::Common;
    std::string title_, icon_;
    bool selected_ = false;
    bool enabled_ = true;
    bool down_ = false, over_ = false;
    Controller* buttonController_ = nullptr;
    NodePtr titleObj_, iconObj_;
};

// ---- ProgressBar, Slider -------------------------------------------------------------------

class ProgressBar : public Component {
  public:
    ProgressBar();
    float min() const { return min_; }
    float max() const { return max_; }
    void setMin(float v) {
        min_ = v;
        update(value_);
    }
    void setMax(float v) {
        max_ = v;
        update(value_);
    }
    float value() const { return value_; }
    void setValue(float v);
    UiTween::Ptr tweenValue(float v, float duration);
    // "percent" or "value/max" in the title part.
    std::string titleType = "percent";

  protected:
    void constructExtension(const Json& compDesc, BuildContext& bc) override;
    void onSizeChanged() override { update(value_); }
    virtual void update(float v);
    float min_ = 0, max_ = 100, value_ = 50;
    NodePtr bar_, title_;
    float barMaxW_ = 0, barMaxH_ = 0;
    bool vertical_ = false;
};

class Slider : public ProgressBar {
  public:
    Slider();
    bool wholeNumbers = false;
    bool changeOnClick = true;
    // Drag or click: change the value and fire Changed.
    void setValueByUser(float v);

  protected:
    void constructExtension(const Json& compDesc, BuildContext& bc) override;
    void update(float v) override;
    NodePtr grip_;
};

// ---- List ----------------------------------------------------------------------------------

enum class ListLayout { SingleColumn, SingleRow, FlowHorizontal, FlowVertical };
enum class SelectionMode { Single, Multiple, None };

class List : public Component {
  public:
    using Renderer = std::function<void(int index, const NodePtr& row)>;
    List();
    ~List() override;

    std::string defaultItem; // url of the rows
    ListLayout layout = ListLayout::SingleColumn;
    float lineGap = 0, columnGap = 0;
    int columnCount = 0; // flow layouts: items per line (0: as many as fit)
    SelectionMode selectionMode = SelectionMode::Single;

    void setItemRenderer(Renderer r) { renderer_ = std::move(r); }
    int numItems() const;
    // Rows 0..n-1 are (re)rendered; rows come from the pool and go back to it.
    void setItemCount(int n);
    void setNumItems(int n) { setItemCount(n); }
    // Only the rows in view exist; they are rebound as the list scrolls.
    void setVirtualMode();
    bool isVirtual() const { return virtual_; }

    NodePtr addItemFromPool(const std::string& url = {});
    // Adds a row made in code, with the list's click handling.
    void addRow(const NodePtr& row);
    NodePtr getFromPool(const std::string& url = {});
    void returnToPool(NodePtr row);
    void removeChildToPool(Node* row);
    void removeChildrenToPool();
    size_t poolSize() const { return pool_.size(); }

    int selectedIndex() const;
    void setSelectedIndex(int i);
    void addSelection(int i, bool scrollIt = false);
    void removeSelection(int i);
    void clearSelection();
    std::vector<int> selection() const;

    int childIndexToItemIndex(int childIndex) const;
    int itemIndexToChildIndex(int itemIndex) const;
    void scrollToView(int index);
    void setScrollPos(Vec2 p) override;
    void refreshVirtualList();
    void resizeToFit(int itemCount = -1, int minSize = 0);

    void setupBeforeAdd(const Json& d, BuildContext& bc) override;
    void dispose() override;

    // Scrolling by touch: a drag beyond 10 px cancels the touch's click.
    void dragBy(int touchId, Vec2 deltaLocal);

  private:
    void bindRow(const NodePtr& row);
    void onRowClick(Node* row, EventContext& ctx);
    void layoutRows();
    void layoutVirtual();
    Vec2 itemSize() const;
    Vec2 virtualContentSize() const;
    bool rowSelected(int itemIndex) const;
    void setRowSelected(Node* row, bool s);

    Renderer renderer_;
    std::vector<NodePtr> pool_;
    bool virtual_ = false;
    int numItems_ = 0;
    int firstIndex_ = 0;
    std::vector<bool> selected_; // virtual and non-virtual item selection
    int lastSelected_ = -1;
    Vec2 itemSize_;
    std::map<int, Vec2> dragAcc_;
    std::map<int, float> scrolled_;
    bool rendering_ = false;
};

// ---- ComboBox ------------------------------------------------------------------------------

class ComboBox : public Component {
  public:
    ComboBox();
    std::vector<std::string> items;
    std::vector<std::string> values;
    int visibleItemCount = 10;
    int selectedIndex() const { return selected_; }
    // Silent, like a code change of a button's state.
    void setSelectedIndex(int i);
    std::string value() const;
    std::string text() const override;
    void setText(const std::string& t) override;
    // Opens the drop-down under the root; picking a row selects it and fires Changed.
    void showDropdown();
    void hideDropdown();
    List* dropdown() const { return dropdown_.get(); }
    void refresh();

  protected:
    void constructExtension(const Json& compDesc, BuildContext& bc) override;
    void setupAfterAdd(const Json& d, BuildContext& bc) override;
    int selected_ = -1;
    NodePtr titleObj_;
    std::shared_ptr<List> dropdown_;
    std::string dropdownItemUrl_;
};

} // namespace plat::ui
