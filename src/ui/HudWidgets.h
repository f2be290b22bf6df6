// The small widgets of the battle HUD: counters, the day/night dial and its rings, the floating
// bonus box, daily-quest rows, the off-screen arrow, the tower build button, weapon and potion
// icons with progress, the revive angel, the fade mask and a few display-only widgets.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/EntityBase.h"
#include "core/ReuseInst.h"
#include "platform/tween/Tween.h"
#include "progression/mQuest.h"
#include "platform/ui/Widgets.h"
#include "ui/CustomComponent.h"

class EntityWeapon;
class EntityWater;
class ScaleButton;
namespace db_d {
struct quest_db;
struct role_db;
} // namespace db_d

// A battle item's count with its icon.
class CustomCounterBar : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomCounterBar";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    int intValue() const { return _intValue; }
    // Writes the text only when the value changes.
    void setIntValue(int v);
    // Shows controller 0's page `state` and forgets the item.
    void setIcon(int state);
    void setItem(const std::string& itemId);

    std::shared_ptr<plat::ui::Loader> spriteIcon;
    std::shared_ptr<plat::ui::TextField> textCoinCount;
    std::optional<std::string> itemId;

  private:
    int _intValue = -1;
};

// One ring of eight marks with a turning arrow.
class CustomTimeBar : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomTimeBar";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    void setDay(bool isDay);
    // t in 0..1: the marks light up one by one, each eighth of the phase.
    void updateTime(float t);
    void updateArrow(float t);
    void reset();

    std::shared_ptr<plat::ui::Loader> p1, p2, p3, p4, p5, p6, p7, p8;
    std::shared_ptr<plat::ui::Component> comArrow;
    std::shared_ptr<plat::ui::Loader> spriteTimeArrow;
    std::vector<std::shared_ptr<plat::ui::Loader>> allPoints;
    int curIndex = -1;
};

// The day/night dial of tower-defence maps, driven by the day/night spawner.
class CustomDayNightTime : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomDayNightTime";
    static constexpr const char* LANG_WAVE = "8";
    static constexpr const char* LANG_NIGHT_TIP = "989";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    void updateTime();
    void updateState();

    std::shared_ptr<CustomTimeBar> comBarNight, comBarDay;
    std::shared_ptr<plat::ui::TextField> textDayTime;
    bool alertNightTip = false;
    // Class-wide; reset whenever a dial is created.
    static inline bool isDay = false;
};

// The floating bonus box that drifts from edge to edge until tapped.
class CustomGameBox : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomGameBox";
    CustomGameBox();
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void dispose() override;

    void tryStart();
    void showBox();
    void moveToNext();
    void on_click_buttonClick();

    ScaleButton* buttonClick = nullptr;
    int startCount = 0;
    bool bLeft = false;
    std::shared_ptr<plat::tw::Tween> tweener;

  private:
    uint64_t delayTimer_ = 0;
};

// A daily-quest row of the HUD's quest list.
class CustomGameQuestItem : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomGameQuestItem";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    void setData(const std::string& questId);
    void on_click_buttonTake();

    std::shared_ptr<plat::ui::Loader> spriteIcon, spriteProgress;
    std::shared_ptr<plat::ui::TextField> textProgress;
    std::shared_ptr<plat::ui::Button> buttonTake;
    const db_d::quest_db* questDb = nullptr;
    QUEST_STATE questState = QUEST_STATE::UPDATABLE;

  private:
    void updateState();
    void updateProgress();
};

// The arrow at the screen edge that points at an off-screen entity.
class CustomArrowItem : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomArrowItem";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;

    // Called each frame while the entity is off screen.
    void setItem(EntityBase* entity);

    std::shared_ptr<plat::ui::Loader> spriteIcon;
    ReuseInst<EntityBase> curItem;
    std::optional<std::string> skillIconUrl;
};

// A tower-defence build button: the tower's icon and one to three cost marks.
class CustomBtnBuildTower : public CustomButton {
  public:
    static constexpr const char* URL = "ui://main/CustomBtnBuildTower";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    void setTowerId(const std::string& id);
    void onClickSelf();

    std::shared_ptr<plat::ui::Image> icon0, icon1, icon2;
    std::shared_ptr<plat::ui::Loader> spriteIcon;
    std::string towerId;
    const db_d::role_db* towerDb = nullptr;
};

// A weapon, item or potion icon with its progress fill.
class CustomSKillShowItem : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomSKillShowItem";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onUpdate(float dt) override;

    void setData(int group);
    void setWater(EntityWater* water);

    std::shared_ptr<plat::ui::Loader> spriteIcon;
    std::shared_ptr<plat::ui::Image> progressBar;
    // The hero's weapon (an EntityWeapon) or none.
    ReuseInst<EntityBase> weapon;
    // A running potion of the battle's list, or none; dropped once the list no longer holds it.
    EntityWater* water = nullptr;
};

// The revive angel: plays its clip once and reports the end.
class CustomAngelAnim : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomAngelAnim";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    std::shared_ptr<plat::ui::MovieClip> angle;
    std::function<void()> onPlayEnd;
};

// The HUD's fade mask; no behaviour.
class CustomScreenMask : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomScreenMask";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override {}
};

// The battle's experience as a whole number.
class CustomExpBar : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomExpBar";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onUpdate(float dt) override;

    std::shared_ptr<plat::ui::TextField> textValue;

  private:
    int64_t shown_ = INT64_MIN;
};

class CustomGameMark : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomGameMark";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;

    std::shared_ptr<plat::ui::Loader> mark;
};

// A cursor swinging across a bar until stopped (not registered with the factory).
class CustomRaidBar : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomRaidBar";
    static constexpr float thresholds[5] = {55, 125, 195, 265, 335};
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;
    void dispose() override;

    // The first threshold index past the cursor, or 4 when none is.
    int stop();
    bool isStoped() const;

    std::shared_ptr<plat::ui::Image> spriteCuser;
    std::shared_ptr<plat::tw::Tween> tween;
};
