// The game-over screen: the run's day in tower defence and, while the "more_coin" point is active,
// a moving bar that picks a coin multiplier for a rewarded video. Its close button opens the result.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class Panel_gameover : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_gameover";
    static constexpr const char* ADV_NAME = "more_coin";
    static constexpr const char* SOUND = "QJ_GameOver_v02-01.ogg";
    static constexpr const char* COIN = "2";

    Panel_gameover();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_gameover"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void onUpdate(float dt) override;

    // Installs the screen behind the director's game-over seam.
    static void fillSeam();

    bool isStart = false;
    float startTime = 0;
    int rateIndex = 0;
    // The run's success flag, from the context.
    bool success = false;

    std::shared_ptr<plat::ui::Image> spriteAdCoinBar;
    std::shared_ptr<plat::ui::Button> buttonClose;
    std::shared_ptr<plat::ui::Button> buttonAdCoin;
    std::shared_ptr<plat::ui::TextField> textDay;
    std::shared_ptr<plat::ui::TextField> textAwardCoin;
    std::shared_ptr<plat::ui::Node> groupAdCoin;

    void on_click_buttonClose();
    void on_click_buttonAdCoin();

    // The bar at an elapsed unscaled time: its fill and the step it offers.
    static float barFill(float elapsed);
    static int barStep(float fill);

  private:
    void updateBar();
    void onVideo();
    // The video's coins are granted once.
    bool rewarded_ = false;
    bool closed_ = false;
};
