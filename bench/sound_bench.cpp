// A throttled playSoundIfTimeout (the battle's hit and pickup sounds) must not touch the heap:
// operator new is counted while the calls run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/FileRecord.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "progression/mgrSound.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long long> gAllocs{0};
} // namespace

void* operator new(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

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
    gAllocs = 0;
    gCounting = true;
    for (auto _ : state) {
        mgrSound::playSoundIfTimeout(name, 0.1f);
        ++calls;
    }
    gCounting = false;
    state.counters["allocs_per_call"] =
        calls ? static_cast<double>(gAllocs.load()) / static_cast<double>(calls) : 0;
    state.counters["target_met"] = gAllocs.load() == 0 ? 1 : 0;
}
BENCHMARK(BM_PlaySoundIfTimeout);

} // namespace
