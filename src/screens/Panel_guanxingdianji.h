// The tap challenge: tapping fast fills a bar that drains when the taps stop; a full bar grants
// the remotely configured items through reward notices. `tryAlert` decides when it is offered.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class Panel_guanxingdianji : public PanelBase {
  public:
    static constexpr const char* URL = "ui://channel/Panel_guanxingdianji";
    // Unscaled time at which the current battle director was made.
    static inline float startGameTime = 0;
    // Unscaled time before which no challenge is offered.
    static inline float nextAlertTime = 0;
    // Back to the start-up values; for tests only.
    static void resetClassState();

    Panel_guanxingdianji();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_guanxingdianji"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void onUpdate(float dt) override;
    void dispose() override;

    static void tryAlert();
    // The battle director's creation time and its item-change call.
    static void fillSeam();

    void on_click_buttonClick();
    void on_click_buttonClose();
    // One reward notice per configured item that has a row; how many opened.
    int alertAward();

    bool isStart = false;
    float totalTime = 0;
    float timePerClick = 0;
    float lastClickTime = 0;
    std::shared_ptr<plat::ui::Image> spriteBar;
    std::shared_ptr<plat::ui::Button> buttonClick, buttonClose;

  private:
    static float now();
    bool done_ = false;
};
