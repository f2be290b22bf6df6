// The unlock notice of a run: the tower-defence shop (no context) or a tower type unlocked by a
// skill (its id).
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class Panel_gongxijiesuo : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_gongxijiesuo";
    static constexpr const char* LANG_SHOP_UNLOCKED = "18";
    Panel_gongxijiesuo();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_gongxijiesuo"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    static void fillSeam();

    void on_click_buttonOk();

    std::shared_ptr<plat::ui::Loader> spriteIcon;
    std::shared_ptr<plat::ui::Button> buttonOk;
    std::shared_ptr<plat::ui::TextField> textName;
};
