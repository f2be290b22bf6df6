// The battle HUD: open for the whole battle. It shows the battle state, carries the stick, the
// advert buttons, the pause button and the tower-defence controls, reacts to the battle's events,
// and owns the battle's lifetime on the screen side: opening it starts the battle, disposing it
// destroys the battle director.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/EntityBase.h"
#include "core/ReuseInst.h"
#include "platform/tween/Sequence.h"
#include "platform/ui/Widgets.h"
#include "ui/HudWidgets.h"
#include "ui/PanelBase.h"

class CustomJoyStick;
class ScaleButton;
class IBattleWater;

class PanelGame : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/PanelGame";
    static constexpr const char* ARROW_POOL = "box_arrow";
    static constexpr const char* ARROW_URL = "ui://main/CustomArrowItem";
    static constexpr float kBossBarWidth = 470;
    static constexpr float kHeroBarDrop = 35;
    // The language ids the HUD shows.
    static constexpr const char* LANG_LEVEL = "13";
    static constexpr const char* LANG_NEXT_WAVE = "15";
    static constexpr const char* LANG_SKILL_OFFER = "892";
    static constexpr const char* LANG_CLIMB_WAVE = "990";

    PanelGame();
    ~PanelGame() override;
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "游戏界面"; }
    void getExportNodeNames() override;
    void onWeight() override;
    void onLoaded() override;
    void onUpdate(float dt) override;
    void dispose() override;

    // Bound nodes.
    std::shared_ptr<plat::ui::TextField> debugInfo, textGameTime, textLevel, textWaveLevel, textNightTip,
        textLeftAutoPickupTime;
    std::shared_ptr<CustomJoyStick> joystick;
    std::shared_ptr<plat::ui::Component> heroHpBar;
    std::shared_ptr<plat::ui::Graph> spriteHp, spriteO2;
    std::shared_ptr<plat::ui::Group> groupO2;
    std::shared_ptr<plat::ui::Button> buttonStartImm;
    std::shared_ptr<plat::ui::Component> comEnemyCount;
    std::shared_ptr<plat::ui::TextField> textKillEnemyCount;
    // Widgets hosted by the HUD.
    std::shared_ptr<CustomDayNightTime> comDayNight;
    std::shared_ptr<CustomCounterBar> comBarExpOrEnemy, comBarCoin, comBarItem1, comBarItem2;
    std::shared_ptr<plat::ui::Component> comAwardExp;
    std::shared_ptr<plat::ui::TextField> textAwardExpCount;
    std::shared_ptr<plat::ui::Button> buttonAdLvup, buttonAdBox, buttonAdAutoPickup, buttonAdx2;
    std::shared_ptr<CustomGameBox> comGameBox;
    std::shared_ptr<plat::ui::Component> bossHpBar, spriteBossHp;
    std::shared_ptr<plat::ui::Button> buttonOpenQuest;
    std::shared_ptr<CustomBtnBuildTower> btnBuildTower1, btnBuildTower2, btnBuildTower3;
    ScaleButton* buttonSetting = nullptr;
    ScaleButton* buttonRecycleTower = nullptr;
    std::shared_ptr<plat::ui::Graph> spriteExpBar;
    std::shared_ptr<plat::ui::Group> topGroup, topLeft, topRight, bottomRight, groupQuest, groupBtnBuild;
    std::shared_ptr<plat::ui::Image> spriteQuestBg;
    std::shared_ptr<plat::ui::List> listWeapon, listItem, listWater, listQuest;

    // An off-screen target and its arrow.
    struct ArrowEntry {
        EntityBase* key = nullptr;
        ReuseInst<EntityBase> entity;
        std::shared_ptr<CustomArrowItem> arrow;
    };
    std::vector<ArrowEntry> dropBoxList;
    std::vector<int> wpList, itemList;
    std::vector<IBattleWater*> waterList;
    std::vector<std::string> dailyList;
    enum class Mode { Normal, TaFang, PaTa };
    Mode updateFun = Mode::Normal;
    std::shared_ptr<plat::tw::Sequence> killCountTween;
    int leftTime = -1;
    float originTipY = -1;
    bool bIsOpening = false;

    // Class-wide, kept from one battle to the next.
    static inline int gameTime = -1;
    static inline int enemyCount = -1;
    static inline bool bQuestIsOpen = true;
    // Back to the values of a new process (tests; the game never calls it).
    static void resetClassState();

    // Click handlers.
    void on_click_buttonSetting();
    void on_click_buttonAdLvup();
    void on_click_buttonAdBox();
    void on_click_buttonAdAutoPickup();
    void on_click_buttonAdx2();
    void on_click_buttonStartImm();
    void on_click_buttonOpenQuest();
    void on_click_buttonRecycleTower();

    void refreshWeaponList();
    void tryShowTowerSelect();
    void updateQuestList();
    void updateArrow();
    void updateHeroHp();
    void updateMode_NormalMap();
    void updateMode_TaFangMap();
    void updateMode_PaTaMap();
    void updateAutoPickup();
    void fillTower(const std::shared_ptr<CustomBtnBuildTower>& btn, const std::string* towerId);

    // The pause bit of an advert point of the HUD (0: not one of them).
    static int advBit(const std::string& advName);

    // Fills the seam entry through which the battle's callers open the HUD.
    static void fillSeam();

  private:
    void registerEvents();
    void requestAdv(const std::string& advName);
    void onAdvResult(const std::any& data, bool suc);
    void addArrow(EntityBase* e);
    void removeArrowAt(size_t i);
    void onFlyExp(const std::any& data);
    void onHideGameUi(bool hide);
    void onShowUiMask(float t);
    void playRevive();
    void pulseEnemyCount();
    bool noDirector_ = false;
    bool disposedOnce_ = false;
};
