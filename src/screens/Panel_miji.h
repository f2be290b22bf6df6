// The evolution recipes of the current map: which two skill groups make which super skill.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/PanelBase.h"

class Panel_miji : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_miji";
    Panel_miji();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_miji"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    void on_click_buttonBack();
    // The seam entry other screens open the recipes through.
    static void fillSeam();

    std::vector<std::string> ids;
    std::shared_ptr<plat::ui::Button> buttonBack;
    std::shared_ptr<plat::ui::List> listMiJi;
};
