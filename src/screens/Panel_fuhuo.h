// The revive offer of a lost run: a free revive while the hero has one, otherwise an advert revive
// while the run has one and the point is active; refusing leads to the game-over screen.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class Hero;

class Panel_fuhuo : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_fuhuo";
    static constexpr const char* ADV_NAME = "revieve";

    Panel_fuhuo();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_fuhuo"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    // Installs the screen behind the director's revive seam.
    static void fillSeam();

    std::shared_ptr<plat::ui::Button> buttonClose;
    std::shared_ptr<plat::ui::Button> buttonRevieve;
    std::shared_ptr<plat::ui::Button> buttonRevieveAd;

    void on_click_buttonClose();
    void on_click_buttonRevieve();
    void on_click_buttonRevieveAd();

  private:
    // The battle's hero, or null (logged) when it or the director is gone.
    static Hero* liveHero(const char* what);
    // A revive was taken: later taps and answers do nothing.
    bool used_ = false;
};
