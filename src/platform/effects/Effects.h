// The effects service: advances every active animator, particle system and trail at the Effects
// phase on the scaled delta, in that order and creation order within each kind.
#pragma once

#include "platform/core/Engine.h"

namespace plat {

class Effects : public Service {
  public:
    explicit Effects(Engine& e);
    ~Effects() override;

    // One step of every effect component by `dt` scaled seconds.
    void tick(float dt);

    // Creates the service of the running engine (components call it when created).
    static void ensure();

  private:
    Engine& engine_;
};

// ParticleSystem, Animator and TrailRenderer for templates, and the ".controller" decoder.
void registerEffectComponents();

} // namespace plat
