// The native banner drawn by the game: a strip of its own at the bottom edge, opened by the ad
// manager when a banner point is requested and filled by every native contents that arrive.
#pragma once

#include <optional>

#include "services/SdkStruct.h"
#include "ui/PanelBase.h"

class PanelLocalBanner : public PanelBase {
  public:
    PanelLocalBanner();
    std::string getSourceName() override { return "ui://channel/PanelLocalBanner"; }
    std::string PANEL_NAME() const override { return "无效界面"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void onWeight() override;
    // Every close, the base's included, also closes the ad (the base's argument is the player's).
    void close(bool bManualClose = false) override;

    void fillEmpty();
    void fillIcon(const std::optional<SdkStruct::NativeData>& nativeData);
    void closePanelOnly();

    std::string advName;
    std::optional<AdvUserData> userData;

    std::shared_ptr<plat::ui::Button> buttonFull;
    std::shared_ptr<plat::ui::Component> comBanner;
    std::shared_ptr<plat::ui::Button> buttonPanel;
    std::shared_ptr<plat::ui::Button> button_close;
    std::shared_ptr<plat::ui::TextField> advTitle;
    std::shared_ptr<plat::ui::TextField> advDesc;
    std::shared_ptr<plat::ui::Loader> advIcon;

  private:
    void on_click_buttonFull();
    void on_click_buttonPanel();
    void on_click_button_close();
};
