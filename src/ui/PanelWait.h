// The small top-layer overlay that fades in and out around a scene switch; also the director's
// general wait overlay.
#pragma once

#include "ui/PanelBase.h"

class PanelWait : public PanelBase {
  public:
    PanelWait();
    std::string getSourceName() override { return "ui://load/PanelWait"; }
    std::string PANEL_NAME() const override { return "loading"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void CustomDely(std::function<void()> continuation) override;

    bool bSceneLoadEnded = false;
    bool bAnimPlayEnd = false;
    std::shared_ptr<plat::ui::Graph> graphLoading;
    std::shared_ptr<plat::ui::Image> imageLoading;

  private:
    void tryClose();
    bool closing_ = false;
};
