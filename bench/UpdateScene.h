// The update scene of the scene benchmarks (two small update components per object) and a fresh
// data folder per engine, shared by the benchmarks that compare against it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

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

// A new empty folder under the system's temporary folder, removed with the object.
class TempFolder {
  public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "nightwave-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A headless engine configuration writing only into `data`.
inline plat::EngineConfig headlessConfig(const TempFolder& data) {
    plat::EngineConfig c;
    c.headless = true;
    c.noAudio = true;
    c.seed = 1;
    c.dataDir = data.path();
    return c;
}

} // namespace nwbench
