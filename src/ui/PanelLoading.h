// The loading screens: a progress bar that creeps towards the reported progress while the
// director loads behind it. PanelLoadingFirst covers start-up and may wait for a licence tap.
#pragma once

#include <optional>

#include "ui/PanelBase.h"

// What the loading screens read of the channel: its game name and licence text.
struct LoadingChannelInfo {
    std::string gameName;
    std::string licenceInfo;
};

class PanelLoading : public PanelBase {
  public:
    PanelLoading();
    std::string getSourceName() override { return "ui://load/PanelLoading"; }
    std::string PANEL_NAME() const override { return "加载界面"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void onUpdate(float dt) override;

    // The SDK facade answers this with its base channel information (none before it is known).
    static inline std::function<std::optional<LoadingChannelInfo>()> baseChannelInfo;

    float curPercent = 0;
    float destPercent = 0.1f;
    std::shared_ptr<plat::ui::TextField> labelProgress;
    std::shared_ptr<plat::ui::TextField> labelClickTip;
    std::shared_ptr<plat::ui::TextField> textLicenceInfo;
    std::shared_ptr<plat::ui::ProgressBar> progressBardLoading;
    std::shared_ptr<plat::ui::Button> buttonAgeTip;

    void on_click_buttonAgeTip();
    void showProgress();

  protected:
    virtual void onLoadEnd(int id);
    bool isMyLoad(int id) const;
};

class PanelLoadingFirst : public PanelLoading {
  public:
    std::string PANEL_NAME() const override { return "首次加载界面"; }

  protected:
    void onLoadEnd(int id) override;

  private:
    bool closed_ = false;
    void closeAndAnnounce();
};
