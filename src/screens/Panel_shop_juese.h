// The in-run recruit shop: the heroes the role manager drew for the run, with a rewarded redraw.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class Panel_shop_juese : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_shop_juese";
    Panel_shop_juese();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_shop_juese"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    // The role manager's shop call opens this screen.
    static void fillSeam();

    int roleCount() const;
    void on_click_buttonBuyRetry();
    void on_click_buttonBack();

    std::shared_ptr<plat::ui::Button> buttonBack, buttonBuyRetry;
    std::shared_ptr<plat::ui::List> listRole;
};
