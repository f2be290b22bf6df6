// Floating numbers over the battle (created on demand up to 200, then recycled oldest first) and
// the pooled "+value" pop-up that flies to the top edge.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"
#include "ui/CustomComponent.h"

class CustomDamageNum : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomDamageNum";
    static constexpr const char* ROOT_NAME = "Damage";
    static constexpr float offset_y = -35;
    static constexpr int max_size = 200;

    static inline std::shared_ptr<plat::ui::Component> centerNode;
    // Oldest first.
    static inline std::deque<std::shared_ptr<CustomDamageNum>> itemList;

    // Once per run: the root on the bottom layer, at the centre of the UI root.
    static void init();
    static void playItem(const std::string& text, plat::Vec3 worldPos, plat::Color color);
    // Tests: forget the root and the widgets.
    static void resetForTest();

    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;
    void play();

    bool isDone = true;
    std::shared_ptr<plat::tw::Tween> normalTween;
    std::shared_ptr<plat::ui::TextField> textDamage;
};

class CustomScoreBar : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomScoreBar";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;
    void dispose() override;

    void play(float x, float y, float v);

    std::shared_ptr<plat::tw::Tween> tween;
    bool isPlaying = false;
    float startX = 0, startY = 0;
    std::shared_ptr<plat::ui::TextField> score;
};
