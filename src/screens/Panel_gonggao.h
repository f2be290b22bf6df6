// The notice of the remote configuration, drawn as rich text.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

// Declares a panel with two bound buttons, one that closes it and one that carries the notice
// text; the text is filled in once the nodes are bound and the panel is loaded.
class Panel_gonggao : public PanelBase {
  public:
    Panel_gonggao() { bOpenAndCloseAnim = true; }
    void dispose() override;
    std::string getSourceName() override { return "ui://main/Panel_gonggao"; }
    std::string PANEL_NAME() const override { return "Panel_gonggao"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    std::shared_ptr<plat::ui::Button> buttonBack, textCom;

    void on_click_buttonBack();
    void on_click_textCom();
};
