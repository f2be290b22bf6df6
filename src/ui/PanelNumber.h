// A screen that readies a score pop-up on every "GAME_HIT".
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class PanelNumber : public PanelBase {
  public:
    std::string getSourceName() override { return "ui://main/PanelNumber"; }
    std::string PANEL_NAME() const override { return "PanelNumber"; }
    void getExportNodeNames() override {}
    void onLoaded() override;
};
