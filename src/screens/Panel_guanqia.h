// The level screen: the maps of one game mode as map cards, with an optional native advert cell
// at the top of the list. Its context is the mode (an int: 0 normal, 1 tower defence).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/PanelBase.h"

class Panel_guanqia : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_guanqia";
    static constexpr const char* AD_NATIVE = "map_item";

    Panel_guanqia();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_guanqia"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void dispose() override;

    // The main menu's and the weekly-quest row's way in.
    static void fillSeam();

    void on_click_buttonBack();
    void onMsgGameStart();
    // The advert cell goes; every card shows the map at its own index.
    void dropAdvCell();

    std::shared_ptr<plat::ui::Button> buttonBack;
    std::shared_ptr<plat::ui::List> listMap;
    std::vector<std::string> mapList;
    bool bAdv = false;
    int mode = 0;

  private:
    void renderItem(int index, const plat::ui::NodePtr& cell);
};
