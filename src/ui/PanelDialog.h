// The confirm dialog: a title, a text, yes, no and close. While a battle runs it holds pause bit
// 1024 from its load to its disposal.
#pragma once

#include <memory>
#include <string>

#include "core/Seams.h"
#include "ui/PanelBase.h"

class PanelDialog : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/PanelDialog";
    static constexpr int PAUSE_BIT = 1024;

    PanelDialog();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "通用提示窗"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void dispose() override;

    // Installs the dialog behind the alert manager's dialog seam.
    static void fillSeam();

    // Empty while the dialog has no context.
    std::optional<DialogContext> ctx;
    std::shared_ptr<plat::ui::Button> button_close;
    std::shared_ptr<plat::ui::Button> button_no;
    std::shared_ptr<plat::ui::Button> button_yes;
    std::shared_ptr<plat::ui::TextField> text_desc;
    std::shared_ptr<plat::ui::TextField> text_title;

    void on_click_button_yes();
    void on_click_button_no();
    void on_click_button_close();
};
