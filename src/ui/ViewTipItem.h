// Short feedback above everything: toasts that rise, hold and fade (at most four stacked), item
// pop-ups with a signed amount, and icons that fly along a random curve.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Widgets.h"
#include "ui/ViewBase.h"

// One toast.
class ViewTipItem : public ViewBase {
  public:
    static constexpr const char* URL = "ui://base/ViewTipItem";
    static constexpr const char* ROOT_NAME = "ViewTipItemNode";
    static constexpr float offset_y = -88;
    static constexpr int max_size = 4;
    static constexpr float start_y = -50;
    static constexpr float delta_y = -70;

    // The root of all toasts and the toasts, newest first.
    static inline std::shared_ptr<plat::ui::Component> centerNode;
    static inline std::vector<std::shared_ptr<ViewTipItem>> itemList;

    // Once per run: the root on the top layer and the "UI_SHOW_TIP" handler.
    static void init();
    static void playItem(const std::string& msg);
    // Tests: forget the root and the toasts.
    static void resetForTest();

    ViewTipItem();
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    void setText(const std::string& text);
    void play();
    void keepAnim();
    bool isDone = true;
    std::string m_text;

    std::shared_ptr<plat::ui::Component> animNode;
    std::shared_ptr<plat::ui::TextField> textLabel;
    std::shared_ptr<plat::tw::Tween> normalTween, keepTween;

  private:
    void finish();
};

// Declared for item pop-ups; nothing builds one.
struct ViewTipIconContext {
    std::string itemId;
    int amount = 0;
};

// An item pop-up: plays its "in" transition once and disposes itself.
class ViewTipIcon : public ViewBase {
  public:
    static constexpr const char* URL = "ui://base/ViewTipIcon";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    void fillData(const std::string& itemId, int amount);
    // Creates one, adds it to the top layer at gPos and fills it.
    static void show(const std::string& itemId, int amount, plat::Vec2 gPos);

    std::shared_ptr<plat::ui::Component> comNode;
    std::shared_ptr<plat::ui::Loader> loaderIcon;
    std::shared_ptr<plat::ui::TextField> labelAmount;
};

// A flying icon: a 1 x 1 component holding one centred loader.
class IconAnim : public plat::ui::Component {
  public:
    IconAnim();
    void setUrl(const std::string& url);
    void loadFromAA(const std::string& res);
    // Along a random curve (radius rate 0.5; `radiusRate` is not consulted).
    void bezierTo(float time, plat::Vec3 from, plat::Vec3 to, float radiusRate, std::function<void()> callback);
    // A burst to a random point near `fromPos`, then a curve to `toPos` while scaling to `scale`.
    void burstOutAndJumpTo(float time, plat::Vec2 fromPos, plat::Vec2 toPos, float scale,
                           std::function<void()> onFinish);

    std::shared_ptr<plat::ui::Loader> loader;
};
