// A throttled playSoundIfTimeout (the battle's hit and pickup sounds) must not touch the heap:
// operator new is counted while the calls run.
#include <benchmark/benchmark.h>

#include <string>

#include "AllocCounter.h"
#include "core/FileRecord.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "progression/mgrSound.h"

namespace {

void BM_PlaySoundIfTimeout(benchmark::State& state) {
    plat::EngineConfig config;
    config.headless = true;
    config.noAudio = true;
    plat::Engine engine(config);
    FileRecord::record.emplace();
    mgrSound::clipLoader = [](const std::string& key, mgrSound::ClipCallback done) {
        done(std::make_shared<plat::AudioClip>(key, std::vector<uint8_t>{}));
    };
    engine.world().createObject("Main")->addComponent<mgrSound>();
    const std::string name = "btn.ogg";
    mgrSound::playSoundIfTimeout(name, 1e6f); // plays once; every later call is throttled

    long long calls = 0;
    nwbench::AllocScope allocs;
    for (auto _ : state) {
        mgrSound::playSoundIfTimeout(name, 0.1f);
        ++calls;
    }
    const int64_t n = allocs.count();
    state.counters["allocs_per_call"] = calls ? static_cast<double>(n) / static_cast<double>(calls) : 0;
    state.counters["target_met"] = n == 0 ? 1 : 0;
}
BENCHMARK(BM_PlaySoundIfTimeout);

} // namespace
