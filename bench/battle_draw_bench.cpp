// BM_BattleDraw/N: building and submitting the draw list of the full battle scene of the shipped
// content (see FullBattleScene.h) with N monsters, headless (the software renderer), against the
// fill floor of the same run: N plain sprites of the battle's typical sprite size, spread over the
// same screen and drawn through the same renderer. Samples alternate which side runs first; the
// ratio is their median (target at most 4 at 10000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "BattleScenes.h"
#include "BenchRatio.h"
#include "DrawBounds.h"
#include "FullBattleScene.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

using namespace plat;

// Pixel bounds of a draw item.
struct Box {
    float w = 0, h = 0;
};
Box boxOf(const DrawList& list, const DrawItem& it) {
    const nwbench::DrawBounds b = nwbench::boundsOf(list, it);
    return {b.x1 - b.x0, b.y1 - b.y0};
}

// The median size of the textured items of a list's world passes.
Box typicalSprite(const DrawList& list) {
    std::vector<double> ws, hs;
    for (const DrawPass& p : list.passes()) {
        if (p.kind != PassKind::World) continue;
        for (const DrawItem& it : p.items) {
            if (!it.texture) continue;
            const Box b = boxOf(list, it);
            ws.push_back(b.w);
            hs.push_back(b.h);
        }
    }
    if (ws.empty()) return {32, 32};
    return {static_cast<float>(nwbench::median(ws)), static_cast<float>(nwbench::median(hs))};
}

// The floor: a headless engine with a main camera and n sprite objects over its view; their sprite
// is set once the battle's sprite size is known.
struct FloorScene {
    nwbench::TempDir dir{"nightwave-battle-draw-floor"};
    Engine engine{nwbench::headlessConfig(dir)};
    Renderer& renderer = engine.service<Renderer>();
    std::vector<SpriteRenderer*> sprites;

    explicit FloorScene(int n) {
        SceneObject* cam = engine.world().createObject("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        cam->addComponent<Camera>();
        for (int i = 0; i < n; ++i) {
            SceneObject* o = engine.world().createObject("s");
            const float x = static_cast<float>((i * 37) % 1700) / 100.0f - 8.5f;
            const float y = static_cast<float>((i * 53) % 950) / 100.0f - 4.75f;
            o->transform().setPosition({x, y, 0});
            auto* r = o->addComponent<SpriteRenderer>();
            r->sortingOrder = (i * 7) % 50;
            sprites.push_back(r);
        }
    }
    // Plain sprites of `size` pixels on the screen.
    void useSize(Box size) {
        const int w = std::max(1, static_cast<int>(size.w + 0.5f));
        const int h = std::max(1, static_cast<int>(size.h + 0.5f));
        auto sprite = Sprite::fromTexture(Texture::solid(w, h, {200, 120, 40, 255}, "floor"));
        for (SpriteRenderer* r : sprites)
            r->setSprite(sprite);
        renderer.buildDrawList();
        const Box got = typicalSprite(renderer.drawList());
        if (got.w <= 0 || got.h <= 0) return;
        const Vec3 scale{size.w / got.w, size.h / got.h, 1};
        for (SpriteRenderer* r : sprites)
            r->object().transform().setLocalScale(scale);
    }
};

double drawSeconds(Renderer& r, int frames) {
    const auto t0 = nwbench::Clock::now();
    for (int f = 0; f < frames; ++f) {
        r.buildDrawList();
        r.video().beginFrame(Color::black());
        r.device().execute(r.drawList());
    }
    return std::chrono::duration<double>(nwbench::Clock::now() - t0).count() / frames;
}

constexpr int kSamples = 9;
constexpr int kFramesPerSample = 3;

void BM_BattleDraw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> draw, floorTimes, ratios;
    double items = 0, floorItems = 0;
    Box typical;
    for (auto _ : state) {
        // The floor's engine first, so the battle's engine is the current one while it plays.
        FloorScene floor(n);
        nwbench::FullScene b(n, true);
        if (!b.ok) {
            state.SkipWithError("the shipped battle did not start with its monsters");
            return;
        }
        nwbench::frameSeconds(b, 10);
        Renderer& battle = b.engine->service<Renderer>();
        battle.buildDrawList();
        typical = typicalSprite(battle.drawList());
        items = static_cast<double>(battle.drawList().itemCount());
        floor.useSize(typical);
        drawSeconds(battle, 1);
        drawSeconds(floor.renderer, 1);
        floorItems = static_cast<double>(floor.renderer.drawList().itemCount());
        nwbench::PairedSamples p;
        p.run(
            kSamples, [&] { return drawSeconds(battle, kFramesPerSample); },
            [&] { return drawSeconds(floor.renderer, kFramesPerSample); }, [&] { b.frame(); });
        draw = p.measured;
        floorTimes = p.reference;
        ratios = p.ratios;
    }
    const double ratio = nwbench::median(ratios);
    state.counters["draw_ms"] = nwbench::median(draw) * 1e3;
    state.counters["floor_ms"] = nwbench::median(floorTimes) * 1e3;
    state.counters["items"] = items;
    state.counters["floor_items"] = floorItems;
    state.counters["sprite_w"] = typical.w;
    state.counters["sprite_h"] = typical.h;
    nwbench::reportRatio(state, ratio, 4.0);
}
BENCHMARK(BM_BattleDraw)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
