// The chest: grants a random coin award while it preloads, waits for a tap on the closed chest,
// plays the opening (the skill icons land in their slots, the coin counter counts up, an effect
// plays), then presents the drawn skills one by one and offers the close button. A skip shortens
// the opening and the presentation. Holds pause bit 2 from its request to its disposal; a native
// advert block "box_side" sits beside the chest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/SkillStruct.h"
#include "platform/scene/Handle.h"
#include "ui/BattleRows.h"
#include "ui/PanelBase.h"

class ScaleButton;
class Timer;

class Panel_baoxiang : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_baoxiang";
    static constexpr const char* AD_NATIVE = "box_side";
    static constexpr const char* LANG_CLOSE = "16";
    static constexpr const char* BAD_COUNT = "宝箱数量异常";
    static constexpr int PAUSE_BIT = 2;
    static constexpr float OPEN_DELAY = 0.2f;
    static constexpr float SHOW_TIME = 2.0f;
    static constexpr float TICK = 0.1f;

    // One icon landing of a chest row: the slot (1..5), its page, the skill and the icon node.
    struct Landing {
        float time;
        int slot, page, skill, icon;
    };
    // A row of the chest table, by the number of skills.
    struct Chest {
        int skills;
        const char* effect;
        int baseCoins;
        int page;
        const char* transition;
        std::vector<Landing> landings;
        float finish;
        float countUp;
    };
    static const std::vector<Chest>& chestTable();
    static const Chest* chestOf(size_t skillCount);
    // The count-up's number of 0.1 s ticks for a count-up time.
    static int tickCount(float time);
    // The coin text at tick k of n.
    static int countAt(int award, int k, int n);

    Panel_baoxiang();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_baoxiang"; }
    void onAddPreLoadRes(TaskManager& task) override;
    void getExportNodeNames() override;
    void onLoaded() override;
    void dispose() override;

    // Opens the screen for the skill draft (context: the drawn ids, turned into definitions).
    static void fillSeam();

    std::vector<SkillStruct::sSkill> skills;
    std::string effectName;
    int awardCoinCount = 0;
    int state = 0;
    int curIdx = 0;
    std::vector<std::shared_ptr<Timer>> timerList;
    std::shared_ptr<Timer> showTimer;
    plat::ui::Transition* openAnim = nullptr;
    plat::ObjRef effect;
    // Count-up state.
    float curCount = 0;
    int repeatCount = 0;

    std::shared_ptr<plat::ui::Component> com[5];
    std::shared_ptr<plat::ui::Loader> icon[5];
    std::shared_ptr<plat::ui::Button> buttonOpen;
    std::shared_ptr<CustomSkillItem2> skillInfo;
    NativeAdCell ad;
    ScaleButton* buttonJump = nullptr;
    std::shared_ptr<plat::ui::Node> buttonJumpNode;
    std::shared_ptr<plat::ui::MovieClip> boxIdleAnim, boxOpenAnim;
    std::shared_ptr<plat::ui::Graph> effectNode;
    std::shared_ptr<plat::ui::TextField> textCoinCount;

    void on_click_buttonOpen();
    void on_click_buttonJump();
    void showSkillInfo();

  private:
    bool goodContext_ = false;
    std::shared_ptr<Timer> openTimer_;
    void startOpening();
    void fillIcon(const Landing& l);
    void finishAnim();
    void startCoinTimer(float time);
    void showNative();
    void stopTimers();
};
