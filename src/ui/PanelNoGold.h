// The not-enough-gold offer: only its close button does anything.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

// Layer and animation are chosen in the constructor, so they are already set when the panel is
// opened.
class PanelNoGold : public PanelBase {
  public:
    PanelNoGold();
    std::string getSourceName() override { return "ui://main/PanelNoGold"; }
    std::string PANEL_NAME() const override { return "无效界面"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    // Null until getExportNodeNames binds them to the layout's nodes.
    std::shared_ptr<plat::ui::Button> btn_receive, button_close;

    void on_click_btn_receive();
    void on_click_button_close();
};
