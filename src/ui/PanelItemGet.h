// An item offer over the battle: the item's icon and a fixed amount; only giving up does anything.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class PanelItemGet : public PanelBase {
  public:
    PanelItemGet();
    std::string getSourceName() override { return "ui://main/PanelItemGet"; }
    std::string PANEL_NAME() const override { return "无效界面"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    // Opens it for the alert manager's suit alert.
    static void fillSeam();

    int moreItemCount = 500;
    std::shared_ptr<plat::ui::Button> btn_giveup, btn_ad;
    std::shared_ptr<plat::ui::Loader> icon_item;
    std::shared_ptr<plat::ui::TextField> moreCoinCount;

    void on_click_btn_giveup();
    void on_click_btn_ad();
};
