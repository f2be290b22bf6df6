// Opening a battle screen over a warm fixture battle against building its layout alone.
// BM_OpenLevelUpScreen: the level-up choice opened with three skills (cards, counters, group lists,
// advert checks, listeners), then disposed; against BM_BuildLayout/Panel_shengji, the same layout
// built from the package and disposed, paired in the same run. Target: ratio at most 2.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BattleScenes.h"
#include "BenchRatio.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "platform/ui/UiSystem.h"
#include "screens/Panel_shengji.h"
#include "ui/Director.h"
#include "ui/PanelGame.h"
#include "ui/RegisterFui.h"

namespace {

using nwbench::Clock;

// The fixture battle behind its HUD, paused, with the main package loaded.
struct ScreenScene {
    nwbench::TempDir data{"nightwave-screens-bench"};
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    std::shared_ptr<PanelGame> hud;
    std::vector<std::string> ids;
    bool ok = false;

    // Each early return leaves ok false, which both benchmarks test before they touch the scene.
    ScreenScene() {
        engine = nwbench::battleEngine(data);
        bf = std::make_unique<nwtest::BattleFixture>(*engine);
        if (!bf->setUp()) return;
        auto& ui = engine->service<plat::ui::UiSystem>();
        ui.root().setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        // Every benchmark builds its own scene in the same process, so the Director's and the
        // panel class's static state is reset before the HUD opens.
        Director::reset();
        Director::init();
        RegisterFui::registerClass();
        PanelGame::resetClassState();
        // These ids must match the ones put in ids below, because openLevelUp passes them to the
        // panel and expects three rows.
        nwtest::BattleFixture::useSkills(R"([
          {"id": "s7800", "name": "n7800", "desc": "d7800", "group": 7800, "icon": "ui://icon/skill_prop_0"},
          {"id": "s7801", "name": "n7801", "desc": "d7801", "group": 7801, "icon": "ui://icon/skill_prop_1"},
          {"id": "s7802", "name": "n7802", "desc": "d7802", "group": 7802, "icon": "ui://icon/skill_prop_2"}])");
        if (!bf->create(nwtest::kBattleMap, nwtest::kBattleHero) || !bf->preload()) return;
        hud = Director::openPanel<PanelGame>();
        // The pause comes only after this wait, since the wait needs GameManager::isStart and runs
        // frames to get there.
        if (!bf->framesUntil([&] { return hud->isLoaded() && GameManager::isStart; })) return;
        GameManager::pause(PauseFlag::debug);
        ids = {"s7800", "s7801", "s7802"};
        // Set before the warm-up because the loop tests it; a failed open or build turns it false
        // again and the benchmarks are skipped.
        ok = true;
        // Warm: the rows' pools, the fonts' glyphs.
        for (int i = 0; i < 5 && ok; ++i)
            ok = openLevelUp() && buildLayout();
    }
    // Tears down from the top: panels, then the battle, then the engine the fixture was built on.
    // The null checks let it run after a constructor that returned early.
    ~ScreenScene() {
        if (hud && !hud->isDisposed()) hud->close(true);
        hud.reset();
        Director::disposeAllPanel();
        Director::reset();
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    ScreenScene(const ScreenScene&) = delete;
    ScreenScene& operator=(const ScreenScene&) = delete;

    // Checks the panel right after opening it, with no frame in between, so a layout that loads
    // later counts as a failure. The panel is closed on both paths, which keeps repeated calls
    // from piling up screens.
    bool openLevelUp() {
        auto p = Director::openPanel<Panel_shengji>(ids);
        const bool loaded = p->isLoaded() && p->listSkill && p->listSkill->numItems() == 3;
        if (!loaded) plat::Log::error("the level-up screen did not load at once");
        p->close(true);
        return loaded;
    }
    // Gives the bare cost of the layout: no panel class logic, only the object tree from the
    // package and its disposal. A null object means the URL could not be built.
    bool buildLayout() {
        auto n = plat::ui::Package::createObjectFromURL(Panel_shengji::URL);
        if (!n) return false;
        n->dispose();
        return true;
    }
};

// Returns the mean seconds of one call, so runs must be above zero. Averaging many calls keeps
// clock resolution from dominating a short one.
template <class F> double timeRuns(int runs, F&& f) {
    const auto t0 = Clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    return std::chrono::duration<double>(Clock::now() - t0).count() / runs;
}

void BM_OpenLevelUpScreen(benchmark::State& state) {
    ScreenScene scene;
    ScreenScene* s = scene.ok ? &scene : nullptr;
    if (!s) {
        state.SkipWithError("the battle screen scene did not start");
        return;
    }
    // Each sample averages 40 calls, so 9 samples come to 360 opens set against 360 layout builds.
    constexpr int kRuns = 40;
    nwbench::PairedSamples p;
    for (auto _ : state)
        p.run(9, [&] { return timeRuns(kRuns, [&] { s->openLevelUp(); }); },
              [&] { return timeRuns(kRuns, [&] { s->buildLayout(); }); });
    state.counters["open_us"] = nwbench::median(p.measured) * 1e6;
    state.counters["layout_us"] = nwbench::median(p.reference) * 1e6;
    // The median of the per-pair ratios, which can differ a little from open_us divided by
    // layout_us.
    nwbench::reportRatio(state, nwbench::median(p.ratios), 2.0);
}
// One iteration is enough because PairedSamples repeats the work inside it; the counters carry the
// result, not the framework's own time.
BENCHMARK(BM_OpenLevelUpScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// Uses the full scene although it opens no panel, so the layout is built under the same conditions
// as in the paired run.
void BM_BuildLayout(benchmark::State& state, const char* url) {
    ScreenScene scene;
    ScreenScene* s = scene.ok ? &scene : nullptr;
    if (!s) {
        state.SkipWithError("the battle screen scene did not start");
        return;
    }
    for (auto _ : state) {
        auto n = plat::ui::Package::createObjectFromURL(url);
        benchmark::DoNotOptimize(n.get());
        if (n) n->dispose();
    }
}
BENCHMARK_CAPTURE(BM_BuildLayout, Panel_shengji, Panel_shengji::URL)->Unit(benchmark::kMicrosecond);

} // namespace
