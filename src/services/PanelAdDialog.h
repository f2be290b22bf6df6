// The ad-offer dialog: describes a rewarded video and lets the player accept or refuse it.
#pragma once

#include <functional>
#include <string>

#include "ui/PanelBase.h"

struct PanelAdDialogContext {
    std::string desc;
    // Passed on when the player accepts and compared with the name in the success event, so it
    // must be the exact name those events carry.
    std::string advName;
    // Runs after the dialog has closed on refusal; may be empty.
    std::function<void()> cancleCallback;
    // Runs after the ad reports success, not when yes is pressed; may be empty.
    std::function<void()> sureCallback;
};

class PanelAdDialog : public PanelBase {
  public:
    PanelAdDialog();
    std::string getSourceName() override { return "ui://main/PanelAdDialog"; }
    std::string PANEL_NAME() const override { return "看广告提示弹窗"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    PanelAdDialogContext ctx;
    std::shared_ptr<plat::ui::TextField> text_desc;
    std::shared_ptr<plat::ui::Button> button_no;
    std::shared_ptr<plat::ui::Button> button_yes;

  private:
    void on_click_button_no();
    void on_click_button_yes();
};
