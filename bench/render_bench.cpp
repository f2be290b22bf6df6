// Draw-list build and headless render of 10,000 sprites, against drawing the same quads
// straight from a prebuilt list (the floor the renderer's own work adds to).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchRatio.h"
#include "UpdateScene.h"

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

using namespace plat;

struct Scene10k {
    Engine engine;
    Renderer* renderer;
    explicit Scene10k(int n) : engine(config()) {
        renderer = &engine.service<Renderer>();
        SceneObject* cam = engine.world().createObject("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        cam->addComponent<Camera>();
        auto sprite = Sprite::fromTexture(Texture::solid(32, 32, {200, 120, 40, 255}, "bench"));
        for (int i = 0; i < n; ++i) {
            SceneObject* o = engine.world().createObject("s");
            // A deterministic spread over the view, with varied orders.
            float x = static_cast<float>((i * 37) % 1700) / 100.0f - 8.5f;
            float y = static_cast<float>((i * 53) % 950) / 100.0f - 4.75f;
            o->transform().setPosition({x, y, 0});
            auto* r = o->addComponent<SpriteRenderer>();
            r->setSprite(sprite);
            r->sortingOrder = (i * 7) % 50;
        }
    }
    static EngineConfig config() {
        EngineConfig c;
        c.headless = true;
        c.noAudio = true;
        c.seed = 1;
        c.dataDir = "/tmp/nightwave-bench";
        return c;
    }
};

void BM_BuildDrawList10k(benchmark::State& st) {
    Scene10k s(10000);
    for (auto _ : st) {
        s.renderer->buildDrawList();
        benchmark::DoNotOptimize(s.renderer->drawList().itemCount());
    }
    st.SetItemsProcessed(st.iterations() * 10000);
}
BENCHMARK(BM_BuildDrawList10k)->Unit(benchmark::kMillisecond);

void BM_BuildAndRenderHeadless10k(benchmark::State& st) {
    Scene10k s(10000);
    for (auto _ : st) {
        s.renderer->buildDrawList();
        s.renderer->video().beginFrame(Color::black());
        s.renderer->device().execute(s.renderer->drawList());
    }
    st.SetItemsProcessed(st.iterations() * 10000);
}
BENCHMARK(BM_BuildAndRenderHeadless10k)->Unit(benchmark::kMillisecond);

// Reference: the same sorted list executed again without rebuilding it.
void BM_RenderPrebuiltList10k(benchmark::State& st) {
    Scene10k s(10000);
    s.renderer->buildDrawList();
    s.renderer->drawList().sort();
    for (auto _ : st) {
        s.renderer->video().beginFrame(Color::black());
        s.renderer->device().execute(s.renderer->drawList());
    }
    st.SetItemsProcessed(st.iterations() * 10000);
}
BENCHMARK(BM_RenderPrebuiltList10k)->Unit(benchmark::kMillisecond);

// A whole headless engine frame, not drawn, of 10,000 sprite objects that each run the two update
// components of BM_UpdateTenThousandObjectsTwoComponents, against what it is made of measured
// alone in the same run: that benchmark's frame plus the draw-list build of the same sprites.
// Samples alternate which side runs first; the ratio is their median.
void BM_EngineFrame10k(benchmark::State& st) {
    using Clock = std::chrono::steady_clock;
    nwbench::TempFolder updateData, frameData;
    Engine updateOnly(nwbench::headlessConfig(updateData));
    for (int i = 0; i < 10000; ++i)
        nwbench::addUpdateComponents(*updateOnly.world().createObject("o"));
    Engine whole(nwbench::headlessConfig(frameData));
    Renderer& renderer = whole.service<Renderer>();
    SceneObject* cam = whole.world().createObject("MainCamera");
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<Camera>();
    auto sprite = Sprite::fromTexture(Texture::solid(32, 32, {200, 120, 40, 255}, "bench"));
    for (int i = 0; i < 10000; ++i) {
        SceneObject* o = whole.world().createObject("s");
        float x = static_cast<float>((i * 37) % 1700) / 100.0f - 8.5f;
        float y = static_cast<float>((i * 53) % 950) / 100.0f - 4.75f;
        o->transform().setPosition({x, y, 0});
        auto* r = o->addComponent<SpriteRenderer>();
        r->setSprite(sprite);
        r->sortingOrder = (i * 7) % 50;
        nwbench::addUpdateComponents(*o);
    }
    for (int i = 0; i < 3; ++i) {
        updateOnly.frame(1.0 / 60.0);
        whole.frame(1.0 / 60.0);
    }
    constexpr int kFrames = 4;
    auto timeFrames = [&] {
        auto t0 = Clock::now();
        for (int i = 0; i < kFrames; ++i)
            whole.frame(1.0 / 60.0);
        return std::chrono::duration<double>(Clock::now() - t0).count() / kFrames;
    };
    auto timeParts = [&] {
        auto t0 = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            updateOnly.frame(1.0 / 60.0);
            renderer.buildDrawList();
        }
        return std::chrono::duration<double>(Clock::now() - t0).count() / kFrames;
    };
    std::vector<double> ratios;
    bool frameFirst = true;
    for (auto _ : st) {
        double frame = 0, parts = 0;
        if (frameFirst) {
            frame = timeFrames();
            parts = timeParts();
        } else {
            parts = timeParts();
            frame = timeFrames();
        }
        frameFirst = !frameFirst;
        ratios.push_back(frame / parts);
        st.SetIterationTime(frame);
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    st.counters["frames_drawn"] = static_cast<double>(renderer.framesRendered());
    st.SetItemsProcessed(st.iterations() * 10000);
    nwbench::reportRatio(st, median, 1.5);
}
BENCHMARK(BM_EngineFrame10k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(16);

} // namespace
