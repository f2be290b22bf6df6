// A settings toggle: a check button with an on and an off look. It has no behaviour of its own;
// the settings and pause screens bind it and handle its change event.
#pragma once

#include "ui/CustomComponent.h"

class CustomSettingToggle : public CustomButton {
  public:
    static constexpr const char* URL = "ui://main/CustomSettingToggle";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override {}
};
