// The update scene of the scene benchmarks (two small update components per object) and a fresh
// data folder per engine, shared by the benchmarks that compare against it.
#pragma once

#include "BenchTempDir.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace nwbench {

struct Spin : plat::Component {
    float angle = 0;
    void onUpdate() override { angle += 0.5f; }
};

struct Drift : plat::Component {
    void onUpdate() override {
        plat::Vec3 p = transform().localPosition();
        transform().setLocalPosition({p.x + 0.01f, p.y, p.z});
    }
};

inline void addUpdateComponents(plat::SceneObject& o) {
    o.addComponent<Spin>();
    o.addComponent<Drift>();
}

// A headless engine configuration writing only into `data`.
inline plat::EngineConfig headlessConfig(const TempDir& data) {
    plat::EngineConfig c;
    c.headless = true;
    c.noAudio = true;
    c.seed = 1;
    c.dataDir = data.path.string();
    return c;
}

} // namespace nwbench
