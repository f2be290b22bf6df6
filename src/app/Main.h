// The application's root component, on the persistent object "Main": the one-time boot (SDK
// bridge and facade, bundle manifest, landscape wait, UI scale, screen director, widgets, font,
// language package), then the splash scene. Afterwards it only pumps the event bus each frame.
#pragma once

#include <string>

#include "platform/scene/Component.h"

class Main : public plat::Component {
  public:
    static inline Main* Inst = nullptr;
    static inline bool isInited = false;

    void onStart() override;
    void onUpdate() override;
    void onDestroyed() override;

    void checkOrientation();
    void startGame();
    void loadFont();
    void enterScene();

    // The engine version string compared with the saved "ostrelVersion".
    static std::string engineVersion();
    // Creates the root object "Main" with its Main component: what the first engine scene holds.
    static Main* boot();
    static void reset();
};
