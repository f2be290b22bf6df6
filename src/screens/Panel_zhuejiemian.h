// The hub screen of the main scene: the three game modes, the meta screens, the channel buttons,
// the upgrade-stone balance and the online-reward block. It closes itself when a run starts.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class CustomCoinBar;
class ScaleButton;

class Panel_zhuejiemian : public PanelBase {
  public:
    Panel_zhuejiemian();
    void dispose() override;
    std::string getSourceName() override { return "ui://main/Panel_zhuejiemian"; }
    std::string PANEL_NAME() const override { return "Panel_zhuejiemian"; }
    void getExportNodeNames() override;
    void onWeight() override;
    void onLoaded() override;

    // Sets the "i18n" controller of every component below `root` to the game's language (the
    // screen base sets only the layout's own).
    static void applyLanguage(plat::ui::Component* root);
    // The logo page of a channel's game name; -1 leaves the layout's page.
    static int logoPageOf(const std::string& gameName);

    std::shared_ptr<CustomCoinBar> barQiangHuaShi;
    std::shared_ptr<plat::ui::Button> buttonStartPaTa, buttonStartNormal, buttonStartTaFang;
    std::shared_ptr<plat::ui::Component> comOnline;
    std::shared_ptr<plat::ui::Loader> spriteOnline;
    ScaleButton* buttonOnline = nullptr;
    std::shared_ptr<plat::ui::TextField> textRewardTip;
    std::shared_ptr<plat::ui::Button> buttonAgeTip;
    ScaleButton* buttonSetting = nullptr;
    ScaleButton* buttonUp = nullptr;
    ScaleButton* buttonCollect = nullptr;
    ScaleButton* buttonAch = nullptr;
    ScaleButton* buttonCdKey = nullptr;
    ScaleButton* buttonGongGao = nullptr;
    ScaleButton* buttonPrivacy = nullptr;
    ScaleButton* buttonAddToDesk = nullptr;
    ScaleButton* buttonLeisure = nullptr;
    ScaleButton* buttonShare = nullptr;
    ScaleButton* buttonQuest = nullptr;
    ScaleButton* buttonSignin = nullptr;
    ScaleButton* buttonShop = nullptr;
    std::shared_ptr<plat::ui::Group> groupBtns, groupLeft;

    void on_click_buttonStartNormal();
    void on_click_buttonStartTaFang();
    void on_click_buttonStartPaTa();
    void on_click_buttonSetting();
    void on_click_buttonAch();
    void on_click_buttonUp();
    void on_click_buttonQuest();
    void on_click_buttonShop();
    void on_click_buttonSignin();
    void on_click_buttonGongGao();
    void on_click_buttonCdKey();
    void on_click_buttonAgeTip();
    void on_click_buttonAddToDesk();
    void on_click_buttonShare();
    void on_click_buttonPrivacy();
    void on_click_buttonLeisure();
    void on_click_buttonCollect();
    void on_click_buttonOnline();

  private:
    void updateButtonState();
    void updateAddToDesk();
    void onMsgGameStart();
    void onUpdateOnlineRewards(const std::any& payload);
};
