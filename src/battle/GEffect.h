// A particle effect loaded from a view template into a container object of its own, played for a
// time and then disposed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Handle.h"

namespace plat {
class ParticleSystem;
}

class GEffect {
  public:
    using OnLoad = std::function<void(GEffect&)>;

    GEffect(const std::string& url, OnLoad onLoad);
    ~GEffect();
    GEffect(const GEffect&) = delete;
    GEffect& operator=(const GEffect&) = delete;

    // Nothing for an empty key; a load that arrives after dispose (or a second one) is dropped.
    void load(const std::string& url, OnLoad onLoad);
    // Starts every system; with time > 0 the effect disposes itself after that many seconds.
    void play(float time);
    void stop();
    void setOrderInLayer(int value);
    // Destroys the container with everything under it at once.
    void dispose();

    plat::ObjRef gameObject;
    std::vector<plat::CompRef<plat::ParticleSystem>> ps;
    bool isDisposed = false;
    bool isLoaded() const { return loaded_; }

  private:
    // Callbacks reach the effect through this; it dies with the effect.
    struct Token {
        GEffect* self;
    };
    std::shared_ptr<Token> token_;
    bool loaded_ = false;
};
