// Draw-list build and headless render of 10,000 sprites, against drawing the same quads
// straight from a prebuilt list (the floor the renderer's own work adds to), and that against a
// plain loop blending the same pixels (the fill-rate floor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "BenchRatio.h"
#include "DrawBounds.h"
#include "UpdateScene.h"

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

using namespace plat;

// A main camera and n sprite objects of 32x32 pixels spread over its view with varied orders;
// `extra` adds more to each object.
void addSpriteScene(Engine& engine, int n, void (*extra)(SceneObject&)) {
    SceneObject* cam = engine.world().createObject("MainCamera");
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<Camera>();
    auto sprite = Sprite::fromTexture(Texture::solid(32, 32, {200, 120, 40, 255}, "bench"));
    for (int i = 0; i < n; ++i) {
        SceneObject* o = engine.world().createObject("s");
        float x = static_cast<float>((i * 37) % 1700) / 100.0f - 8.5f;
        float y = static_cast<float>((i * 53) % 950) / 100.0f - 4.75f;
        o->transform().setPosition({x, y, 0});
        auto* r = o->addComponent<SpriteRenderer>();
        r->setSprite(sprite);
        r->sortingOrder = (i * 7) % 50;
        if (extra) extra(*o);
    }
}

struct Scene10k {
    nwbench::TempDir dir{"nightwave-render-bench"};
    Engine engine;
    Renderer* renderer;
    explicit Scene10k(int n) : engine(nwbench::headlessConfig(dir)) {
        renderer = &engine.service<Renderer>();
        addSpriteScene(engine, n, nullptr);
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

// The fill-rate floor: the prebuilt list's sprites, same count, sizes and places, blended over a
// buffer the size of the screen by a plain source-over loop.
struct FillFloor {
    struct Rect {
        int x0, y0, x1, y1;
    };
    std::vector<Rect> rects;
    std::vector<uint8_t> sprite; // RGBA, large enough for any of the rects
    int spriteW = 0;
    int width, height;
    std::vector<uint8_t> buffer;

    FillFloor(const DrawList& list, Vec2i size) : width(size.x), height(size.y) {
        int maxW = 1, maxH = 1;
        for (const DrawPass& p : list.passes())
            for (const DrawItem& it : p.items) {
                const nwbench::DrawBounds b = nwbench::boundsOf(list, it);
                if (b.empty) continue;
                Rect r{static_cast<int>(std::floor(b.x0 + 0.5f)), static_cast<int>(std::floor(b.y0 + 0.5f)),
                       static_cast<int>(std::floor(b.x1 + 0.5f)), static_cast<int>(std::floor(b.y1 + 0.5f))};
                maxW = std::max(maxW, r.x1 - r.x0);
                maxH = std::max(maxH, r.y1 - r.y0);
                rects.push_back(r);
            }
        spriteW = maxW;
        sprite.resize(static_cast<size_t>(maxW) * static_cast<size_t>(maxH) * 4);
        for (size_t i = 0; i < sprite.size(); i += 4) {
            sprite[i] = 200;
            sprite[i + 1] = 120;
            sprite[i + 2] = 40;
            sprite[i + 3] = 255;
        }
        buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    }

    void run() {
        std::fill(buffer.begin(), buffer.end(), uint8_t{0});
        for (const Rect& r : rects) {
            int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, width);
            int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, height);
            for (int y = y0; y < y1; ++y) {
                const uint8_t* s = &sprite[(static_cast<size_t>(y - r.y0) * spriteW + (x0 - r.x0)) * 4];
                uint8_t* d = &buffer[(static_cast<size_t>(y) * width + x0) * 4];
                for (int x = x0; x < x1; ++x, s += 4, d += 4) {
                    unsigned a = s[3], k = 255 - a;
                    d[0] = static_cast<uint8_t>((s[0] * a + d[0] * k) / 255);
                    d[1] = static_cast<uint8_t>((s[1] * a + d[1] * k) / 255);
                    d[2] = static_cast<uint8_t>((s[2] * a + d[2] * k) / 255);
                    d[3] = static_cast<uint8_t>(a + d[3] * k / 255);
                }
            }
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
};

void BM_FillFloor10k(benchmark::State& st) {
    Scene10k s(10000);
    s.renderer->buildDrawList();
    FillFloor floor(s.renderer->drawList(), s.renderer->video().size());
    for (auto _ : st)
        floor.run();
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(floor.rects.size()));
}
BENCHMARK(BM_FillFloor10k)->Unit(benchmark::kMillisecond);

// The prebuilt list's frame over the fill floor, both in one run, in alternating order; the
// ratio is the median of the samples' ratios (target at most 4).
void BM_RenderPrebuiltAgainstFillFloor10k(benchmark::State& st) {
    using Clock = std::chrono::steady_clock;
    Scene10k s(10000);
    s.renderer->buildDrawList();
    s.renderer->drawList().sort();
    FillFloor floor(s.renderer->drawList(), s.renderer->video().size());
    auto render = [&] {
        s.renderer->video().beginFrame(Color::black());
        s.renderer->device().execute(s.renderer->drawList());
    };
    render(); // warms the scaled copies, as every later frame finds them
    std::vector<double> ratios;
    double renderSum = 0, floorSum = 0;
    bool renderFirst = true;
    for (auto _ : st) {
        double tr = 0, tf = 0;
        for (int k = 0; k < 2; ++k) {
            auto t0 = Clock::now();
            if ((k == 0) == renderFirst)
                render();
            else
                floor.run();
            double dt = std::chrono::duration<double>(Clock::now() - t0).count();
            ((k == 0) == renderFirst ? tr : tf) = dt;
        }
        renderFirst = !renderFirst;
        renderSum += tr;
        floorSum += tf;
        if (tf > 0) ratios.push_back(tr / tf);
    }
    std::sort(ratios.begin(), ratios.end());
    double ratio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    const double n = static_cast<double>(st.iterations());
    st.counters["render_ms"] = renderSum / n * 1000;
    st.counters["floor_ms"] = floorSum / n * 1000;
    nwbench::reportRatio(st, ratio, 4.0);
}
BENCHMARK(BM_RenderPrebuiltAgainstFillFloor10k)->Iterations(20)->Unit(benchmark::kMillisecond);

// A whole headless engine frame, not drawn, of 10,000 sprite objects that each run the two update
// components of BM_UpdateTenThousandObjectsTwoComponents, against what it is made of measured
// alone in the same run: that benchmark's frame plus the draw-list build of the same sprites.
// Samples alternate which side runs first; the ratio is their median.
void BM_EngineFrame10k(benchmark::State& st) {
    using Clock = std::chrono::steady_clock;
    nwbench::TempDir updateData, frameData;
    Engine updateOnly(nwbench::headlessConfig(updateData));
    for (int i = 0; i < 10000; ++i)
        nwbench::addUpdateComponents(*updateOnly.world().createObject("o"));
    Engine whole(nwbench::headlessConfig(frameData));
    Renderer& renderer = whole.service<Renderer>();
    addSpriteScene(whole, 10000, nwbench::addUpdateComponents);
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
