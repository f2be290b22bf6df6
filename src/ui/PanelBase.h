// The screen base: layer and style for the director, the dimming mask, centring, open and close
// animations, focus, effects on nodes, and the per-screen banner watcher.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/scene/Handle.h"
#include "ui/ViewBase.h"

enum class PANEL_STYLE : int { SPECIAL = 0, FULL = 1, DIALOG = 2 };

struct EffData {
    std::shared_ptr<plat::ui::Graph> holder;
    plat::ObjRef eff;
};

class PanelBase : public ViewBase {
  public:
    PanelBase();
    ~PanelBase() override;

    static inline std::string showingBannerAdvId;
    static inline float lastShowingNativeBannerTime = 0;
    static inline float NATIVE_BANNER_REFRESH_INTERVALE = 0;

    int panelLayer = 1;
    PANEL_STYLE panelStyle = PANEL_STYLE::DIALOG;
    bool isFocus = false;
    bool bOpenAndCloseAnim = false;
    bool bResetRootNode = true;
    bool bShowMask = true;
    bool bMaskClose = false;
    std::shared_ptr<plat::ui::Graph> panelMask;
    float panelMaskAlpha = 0.7f;
    std::map<std::string, std::vector<EffData>> effs;

    virtual std::string PANEL_NAME() const = 0;
    virtual void CustomDely(std::function<void()> continuation);
    virtual void onWeight() {}
    virtual void onLoaded() {}
    virtual void onOpenComplete() {}
    virtual void onFocus(bool focus);
    virtual void close(bool imm = false);
    virtual void onPanelOpenAnim(std::function<void()> onComplete);
    virtual void onPanelCloseAnim(std::function<void()> onComplete);

    void create(SuccessCallback callback) override;
    void onCreate() override;
    void setTop() override;
    void setBottom() override;
    void dispose() override;

    void addEffect(const std::string& url, const std::shared_ptr<plat::ui::Graph>& holder, float duration,
                   float scale, std::function<void(plat::SceneObject*)> callback);
    void removeEffect(const std::string& url, const plat::ui::Graph* holder);
    void removeAllEffects();

    // How many banner watchers this screen has started (one per screen).
    int bannerWatcherCount() const { return bannerWatchers_; }

  protected:
    // Runs `drop` when the native advert of the list cell for `advName` closes or fails to show.
    void onNativeCellGone(const std::string& advName, std::function<void()> drop);
    void adaptBannerAdv();
    void adaptStatisDuration();
    void adaptJumpOtherGame();
    void adaptInsertAdv();

  private:
    void finishClose();
    void watchBanner();
    int bannerWatchers_ = 0;
    bool bannerButtonSearched_ = false;
    bool bannerTapBound_ = false;
    std::shared_ptr<plat::ui::Button> bannerButton_;
};
