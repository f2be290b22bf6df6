// The engine kernel on its own, without the app or the game above it: a headless engine runs
// frames of a scene object.
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

class Counter : public plat::Component {
  public:
    int updates = 0;
    void onUpdate() override { ++updates; }
};

} // namespace

int main() {
    plat::EngineConfig config;
    config.headless = true;
    config.noAudio = true;
    plat::Engine engine(config);
    Counter* c = engine.world().createObject("counter")->addComponent<Counter>();
    for (int i = 0; i < 3; ++i)
        engine.frame(1.0 / 60.0);
    if (c->updates != 3) {
        std::fprintf(stderr, "platform_alone: %d updates in 3 frames\n", c->updates);
        return 1;
    }
    return 0;
}
