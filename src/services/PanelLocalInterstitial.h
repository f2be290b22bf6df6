// The native interstitial drawn by the game as a full screen of its own; opened by the ad manager,
// one at a time, when native contents arrive for an interstitial point.
#pragma once

#include <optional>

#include "services/SdkStruct.h"
#include "ui/PanelBase.h"

// The values of the remote setting native_insert_mode: which areas of the interstitial click.
struct ADV_CLICK_TYPE {
    static constexpr int DEFAULT = 0;
    static constexpr int BUTTON = 1;
    static constexpr int PANEL = 2;
    static constexpr int SCREEN = 3;
    static constexpr int CONTENT = 4;
};

class PanelLocalInterstitial : public PanelBase {
  public:
    enum class PanelState { None = 0, Fill = 1, Empty = 2 };

    PanelLocalInterstitial();
    std::string getSourceName() override { return "ui://channel/PanelLocalInterstitial"; }
    std::string PANEL_NAME() const override { return "无效界面"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    void initClickType();
    void fillIcon(const std::optional<SdkStruct::NativeData>& nativeData);
    void fillEmpty();
    void loadFromData(const std::optional<SdkStruct::NativeData>& nativeData);
    bool canFillUi() const { return !isDisposed() && bInited; }

    std::string advName;
    std::optional<AdvUserData> userData;
    PanelState state = PanelState::None;
    bool bInited = false;

    std::shared_ptr<plat::ui::TextField> advTitle;
    std::shared_ptr<plat::ui::TextField> advDesc;
    std::shared_ptr<plat::ui::Loader> advIcon;
    std::shared_ptr<plat::ui::Button> buttonFull;
    std::shared_ptr<plat::ui::Button> buttonPanel;
    std::shared_ptr<plat::ui::Button> buttonPanelSmall;
    std::shared_ptr<plat::ui::Button> btnClick;
    std::shared_ptr<plat::ui::Button> button_close;

  private:
    void onAdClick();
};
