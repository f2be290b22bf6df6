// The lucky wheel, in its own package: its buttons only log.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class PanelTurntable : public PanelBase {
  public:
    std::string getSourceName() override { return "ui://turntable/PanelTurntable"; }
    std::string PANEL_NAME() const override { return "无效界面"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    std::shared_ptr<plat::ui::Component> table;
    std::shared_ptr<plat::ui::Button> btn_draw, button_close;

    void on_click_btn_draw();
    void on_click_button_close();
};
