// The title screen and the two empty transition screens.
#pragma once

#include "ui/PanelBase.h"

class PanelSplash : public PanelBase {
  public:
    PanelSplash();
    std::string getSourceName() override { return "ui://load/PanelSplash"; }
    std::string PANEL_NAME() const override { return "新主界面"; }
    void getExportNodeNames() override;
    void onWeight() override;
    void onLoaded() override;

    // Null until getExportNodeNames binds them, which is why updateButtons tests each one before
    // use.
    std::shared_ptr<plat::ui::Button> buttonAddDesktop, buttonRewardJump, buttonPrivacy, buttonLeisure;
    std::shared_ptr<plat::ui::Component> LLT_comJumpSingle;
    std::shared_ptr<plat::ui::Button> buttonSetting, buttonStartGame;
    std::shared_ptr<plat::ui::Group> groupChannelBtn;

    void on_click_buttonAddDesktop();
    void on_click_buttonRewardJump();
    void on_click_buttonPrivacy();
    void on_click_buttonLeisure();
    void on_click_buttonSetting();
    void on_click_buttonStartGame();

    // Shortcut state from the SDK facade (false until it answers).
    static inline std::function<bool()> isInstallShortcut;
    // Decides whether the reward button is shown; while unset, the button stays hidden. Being
    // static, it can be assigned before a title screen exists and serves later ones too.
    static inline std::function<bool()> canRewardJumpOtherGame;

  private:
    // Can be called again at any time after binding, since it works out each visibility afresh
    // from the current flags.
    void updateButtons();
};

// Binds no nodes and adds no handlers, so its behaviour is that of PanelBase with this layout.
class PanelWarpWithWhite : public PanelBase {
  public:
    std::string getSourceName() override { return "ui://base/PanelWarpWithWhite"; }
    std::string PANEL_NAME() const override { return "无效界面"; }
    void getExportNodeNames() override {}
};

// Differs from PanelWarpWithWhite in its layout alone.
class PanelWarpWithoutAnim : public PanelBase {
  public:
    std::string getSourceName() override { return "ui://base/PanelWarpWithoutAnim"; }
    std::string PANEL_NAME() const override { return "无效界面"; }
    void getExportNodeNames() override {}
};
