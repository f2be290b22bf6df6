// The map card of the level screen: a map's name, picture and run bonuses, its super-mode toggle,
// and the start button that either begins a tower-defence run at once or opens the hero choice.
// Row 0 of the list may be the native advert cell instead.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/BattleRows.h"
#include "ui/CustomComponent.h"

namespace db_d {
struct map_db;
} // namespace db_d

class CustomMapItem : public CustomButton {
  public:
    static constexpr const char* URL = "ui://main/CustomMapItem";
    static constexpr const char* LANG_COIN = "541";
    static constexpr const char* LANG_SPEED = "542";
    static constexpr const char* LANG_MON_HP = "543";
    static constexpr const char* LANG_LOCKED = "546";
    // Tower-defence runs always use this hero.
    static constexpr const char* TOWER_HERO = "300";

    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;
    void dispose() override;

    void setData(const std::string& id);
    void setAdv(const std::string& advName);
    void on_click_buttonStart();
    void onSuperModeChanged();

    // The bonus for normal or super play: 0 for an empty array, or in super mode when the array
    // has no second value.
    static float getValue(const std::vector<float>& values, bool isSuper);
    // "-" for a zero bonus, otherwise the format filled with the bonus as a whole percentage.
    static void fillValueStr(plat::ui::TextField* text, const std::string& format, const std::vector<float>& values,
                             bool isSuper);
    // "25%" for 0.25.
    static std::string percentText(float value);
    // The run begins with this hero on the director's map: loading task, director, its preload
    // list, and the HUD behind the loading screen.
    static void startBattle(const std::string& heroId);

    bool superOn() const;
    // "546" with the description of the first quest, in table order, that unlocks this map.
    std::optional<std::string> unlockHint() const;

    std::shared_ptr<plat::ui::Loader> spriteIcon;
    std::shared_ptr<plat::ui::Button> buttonSuperMode, buttonStart;
    std::shared_ptr<plat::ui::TextField> textMapName, textMapDesc, textMapSuperInfo1, textMapSuperInfo2,
        textMapSuperInfo3, textMapUnlockInfo;
    std::shared_ptr<plat::ui::Group> groupMap;
    NativeAdCell ad;
    std::string mapId;
    // The row shown (null: an advert cell or an unknown id).
    const db_d::map_db* mapDb = nullptr;

  private:
    void fillBonuses();
};
