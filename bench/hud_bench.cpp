// The battle HUD's frame: the HUD's own update (counters, clock, hero bar, arrows), the toolkit's
// update and the draw-list build, with N tracked off-screen targets whose arrows move every frame
// and counters and clock that change as a battle's do (BM_HudFrame/N), against the same HUD with nothing changing
// (BM_HudStaticFrame/N), paired in the same run. Target: ratio at most 1.5, and no heap
// allocation in a warm frame (the count is reported). One battle per process at a time, so the
// reference is the same scene with its changes held.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "BattleScenes.h"
#include "BenchRatio.h"
#include "core/KVEventDispatcher.h"
#include "platform/render/Renderer.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Root.h"
#include "platform/ui/UiSystem.h"
#include "ui/Director.h"
#include "ui/PanelGame.h"
#include "ui/RegisterFui.h"

namespace {

using nwbench::Clock;

// The fixture battle behind its HUD, paused so only the bench moves things, with `targets`
// monsters on a ring far off screen, each with its arrow.
struct HudScene {
    nwbench::TempDir data{"nightwave-hud-bench"};
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    std::shared_ptr<PanelGame> hud;
    std::vector<EntityBase*> targets;
    plat::ui::DrawList list;
    plat::Vec2 hero;
    int tick = 0;
    bool ok = false;

    explicit HudScene(int n) {
        engine = nwbench::battleEngine(data);
        bf = std::make_unique<nwtest::BattleFixture>(*engine);
        if (!bf->setUp()) return;
        auto& ui = engine->service<plat::ui::UiSystem>();
        ui.root().setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        Director::reset();
        Director::init();
        RegisterFui::registerClass();
        PanelGame::resetClassState();
        if (!bf->create(nwtest::kBattleMap, nwtest::kBattleHero) || !bf->preload()) return;
        hud = Director::openPanel<PanelGame>();
        if (!bf->framesUntil([&] { return hud->isLoaded() && GameManager::isStart; })) return;
        hero = GameManager::Inst->hero->entity().position();
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            IBattleMonster* m = bf->spawnMonster(nwtest::kBattleMonster, hero + plat::Vec2{std::cos(a), std::sin(a)} * 30.0f);
            if (m) targets.push_back(&m->entity());
        }
        bf->framesUntil([&] {
            for (EntityBase* e : targets)
                if (!e->bLoaded) return false;
            return true;
        });
        for (EntityBase* e : targets)
            KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, e);
        GameManager::pause(PauseFlag::debug);
        ok = static_cast<int>(targets.size()) == n && static_cast<int>(hud->dropBoxList.size()) == n;
        for (int i = 0; i < 30; ++i)
            frame();
    }
    ~HudScene() {
        if (hud && !hud->isDisposed()) hud->close(true);
        hud.reset();
        Director::disposeAllPanel();
        Director::reset();
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    HudScene(const HudScene&) = delete;
    HudScene& operator=(const HudScene&) = delete;

    // The targets turn around the hero and the counters move (the moving scene only).
    void change() {
        ++tick;
        const float t = static_cast<float>(tick) * 0.01f;
        for (size_t i = 0; i < targets.size(); ++i) {
            const float a = t + 6.2831853f * static_cast<float>(i) / static_cast<float>(targets.size());
            targets[i]->setPosition(hero + plat::Vec2{std::cos(a), std::sin(a)} * 30.0f);
        }
        // Counters change as a battle's do, a few times a second; the clock once a second.
        if (tick % 20 == 0) GameManager::totalCoin += 1;
        if (tick % 30 == 0) GameManager::killCount += 1;
        GameManager::gameTime += 1.0f / 60.0f;
    }
    void frame() {
        plat::ui::Root& root = engine->service<plat::ui::UiSystem>().root();
        root.update(nwbench::kFrameDt);
        list.clear();
        root.buildDrawList(list);
    }
};

double timeFrames(HudScene& s, int frames, bool moving) {
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        if (moving) s.change();
        s.frame();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / frames;
}

void BM_HudFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    HudScene moving(n);
    HudScene& still = moving;
    if (!moving.ok) {
        state.SkipWithError("the HUD scene did not start");
        return;
    }
    constexpr int kFrames = 200;
    nwbench::PairedSamples p;
    int64_t allocs = 0, hudAllocs = 0;
    for (auto _ : state) {
        p.run(7, [&] { return timeFrames(moving, kFrames, true); }, [&] { return timeFrames(still, kFrames, false); });
        nwbench::AllocScope scope;
        timeFrames(moving, kFrames, true);
        allocs = scope.count();
        // The HUD's own part of the frame, without the toolkit's update and drawing.
        nwbench::AllocScope own;
        for (int i = 0; i < kFrames; ++i) {
            moving.change();
            moving.hud->onUpdate(nwbench::kFrameDt);
        }
        hudAllocs = own.count();
    }
    const double ratio = nwbench::median(p.ratios);
    state.counters["frame_us"] = nwbench::median(p.measured) * 1e6;
    state.counters["static_frame_us"] = nwbench::median(p.reference) * 1e6;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / kFrames;
    state.counters["hud_allocs_per_frame"] = static_cast<double>(hudAllocs) / kFrames;
    nwbench::reportRatio(state, ratio, 1.5);
}
BENCHMARK(BM_HudFrame)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HudStaticFrame(benchmark::State& state) {
    HudScene still(static_cast<int>(state.range(0)));
    if (!still.ok) {
        state.SkipWithError("the HUD scene did not start");
        return;
    }
    int64_t allocs = 0;
    for (auto _ : state) {
        nwbench::AllocScope scope;
        still.frame();
        allocs += scope.count();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HudStaticFrame)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace
