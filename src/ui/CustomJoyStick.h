// The HUD's floating stick: the gesture starts wherever a finger first touches the play area,
// the knob follows the finger up to the stick radius and the class-wide JoyStick steers the hero.
#pragma once

#include <memory>

#include "platform/ui/Widgets.h"
#include "ui/CustomComponent.h"

class CustomJoyStick : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomJoyStick";
    static constexpr float kFadeTime = 0.1f;

    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;
    void dispose() override;

    // Forced release (the HUD hides).
    void endTouch();

    std::shared_ptr<plat::ui::Graph> touchArea;
    std::shared_ptr<plat::ui::Image> spriteBg, spriteCenter;
    int touchId = -1;
    plat::Vec2 touchStart{};

  private:
    void touchBegan(plat::ui::EventContext& e);
    void touchMoved(plat::ui::EventContext& e);
    void touchEnded(plat::ui::EventContext& e);
    void fade(float to);
};
