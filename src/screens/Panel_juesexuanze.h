// The hero choice: the heroes that may play the chosen map as hero cards, with an optional native
// advert cell at the top of the list, and the coin bar.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/PanelBase.h"

class CustomCoinBar;

class Panel_juesexuanze : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_juesexuanze";
    static constexpr const char* AD_NATIVE = "role_item";

    Panel_juesexuanze();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_juesexuanze"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void dispose() override;

    void on_click_buttonBack();
    void on_click_buttonNormal();
    void on_click_buttonSuper();
    void onMsgGameStart();
    void dropAdvCell();

    std::shared_ptr<plat::ui::List> listProp, listRole;
    std::shared_ptr<plat::ui::Button> buttonBack, buttonNormal, buttonSuper;
    std::shared_ptr<CustomCoinBar> barCoin;
    std::vector<std::string> allRoles;
    bool bAdv = false;

  private:
    void renderItem(int index, const plat::ui::NodePtr& cell);
};
