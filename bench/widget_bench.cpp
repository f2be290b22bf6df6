// Damage numbers: with all 200 widgets made, one frame of a burst (a new number recycling the
// oldest widget, then the tweens of every number advanced) against 200 plain text nodes with one
// kept tween each doing the same. Ratio target 1.3; allocations per warm frame are reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "BenchRatio.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Package.h"
#include "platform/ui/Widgets.h"
#include "ui/CustomDamageNum.h"
#include "ui/RegisterFui.h"

namespace {

constexpr int kBurst = 64;
constexpr float kDt = 1.0f / 60.0f;
// Both sides index this table modulo 8, so its length and that 8 have to change together.
const char* const kTexts[] = {"1", "12", "123", "1234", "7", "88", "999", "42"};

// Makes the "main" package available and returns at once when it is already registered. A file
// that cannot be opened leaves the text empty, and a null result from addPackage becomes false.
// The loader callback answers each resource request with null, so no resource is read from disk
// through it.
bool loadMain() {
    if (plat::ui::Package::getByName("main")) return true;
    std::ifstream f(std::string(NW_ASSETS_DIR) + "/Game/fgui/main/main_fui.bytes", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    RegisterFui::registerClass();
    return plat::ui::Package::addPackage(ss.str(), "Assets/Game/fgui/main/main",
                                         [](const std::string&, const std::string&, plat::ui::ResourceType,
                                            plat::ui::Package::LoadDone done) { done(nullptr); }) != nullptr;
}

// The damage numbers: every widget made, then kBurst numbers and frames.
double numbersNs(int& next) {
    // Returns the nanoseconds of the whole burst, not of one number. next belongs to the caller,
    // so the choice of text carries on from burst to burst.
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBurst; ++i) {
        CustomDamageNum::playItem(kTexts[next++ % 8], {0, 0, 0}, plat::Color::white());
        plat::tw::TweenManager::main().update(kDt, kDt);
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// The reference: plain text nodes, each with one kept tween of the same length, replayed in turn.
struct PlainNumbers {
    std::shared_ptr<plat::ui::Component> root = std::make_shared<plat::ui::Component>();
    std::vector<std::shared_ptr<plat::ui::TextField>> texts;
    std::vector<std::shared_ptr<plat::tw::Tween>> tweens;
    int next = 0;
    explicit PlainNumbers(int n) {
        for (int i = 0; i < n; ++i) {
            auto t = std::make_shared<plat::ui::TextField>();
            root->addChild(t);
            plat::ui::TextField* raw = t.get();
            // The setter holds a raw pointer; texts keeps the node alive, and the destructor kills
            // the tweens before it disposes the root. The getter's constant 0 gives the tween its
            // start value: halfway, at v = 0.5, the node is at y -17.5 with scale 2.5.
            auto tw = plat::tw::TweenManager::main().to<float>([] { return 0.0f; },
                                                                [raw](const float& v) {
                                                                    raw->setY(-35 * v);
                                                                    raw->setScale(5 * v, 5 * v);
                                                                },
                                                                1.0f, 0.6f);
            // Without this a finished tween would be dropped and could not be restarted. The pause
            // holds it still until its node's turn comes.
            tw->setAutoKill(false);
            tw->pause();
            texts.push_back(t);
            tweens.push_back(tw);
        }
    }
    ~PlainNumbers() {
        for (auto& t : tweens)
            t->kill();
        root->dispose();
    }
    double frameNs() {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBurst; ++i) {
            // Goes round the nodes as a ring, so n must be above zero. With 200 nodes and 64 per
            // burst, the fourth burst wraps back to the first node. One tween starts per frame and
            // lasts 0.6 s, or 36 frames, so about 36 are in flight at once.
            const size_t k = static_cast<size_t>(next++) % texts.size();
            texts[k]->setText(kTexts[next % 8]);
            texts[k]->setColor(plat::Color::white());
            tweens[k]->restart();
            plat::tw::TweenManager::main().update(kDt, kDt);
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
};

void BM_DamageNumbers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!loadMain()) {
        state.SkipWithError("no main package");
        return;
    }
    // Clears the widgets' static state first, so the run does not depend on what was played before
    // it in this process.
    CustomDamageNum::resetForTest();
    CustomDamageNum::init();
    int next = 0;
    // No tween update runs between these calls, so no number plays to its end while the widgets
    // are being made.
    for (int i = 0; i < n; ++i)
        CustomDamageNum::playItem(kTexts[i % 8], {0, 0, 0}, plat::Color::white());
    PlainNumbers plain(n);
    numbersNs(next); // warm: every widget has played once
    plain.frameNs();
    double numNs = 0, refNs = 0;
    int64_t allocs = 0, refAllocs = 0, frames = 0;
    for (auto _ : state) {
        // Each count is read before the other side starts, so neither burst's allocations enter
        // the other's total, although both scopes live to the end of the iteration.
        nwbench::AllocScope scope;
        numNs += numbersNs(next);
        allocs += scope.count();
        frames += kBurst;
        nwbench::AllocScope refScope;
        refNs += plain.frameNs();
        refAllocs += refScope.count();
    }
    state.counters["widgets"] = static_cast<double>(CustomDamageNum::itemList.size());
    // frames counts numbers as well, since each number gets one frame: 10 iterations make 640. The
    // zero checks here and on refNs avoid a division by zero when no iteration ran.
    state.counters["allocs_per_number"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    state.counters["reference_allocs_per_number"] =
        frames ? static_cast<double>(refAllocs) / static_cast<double>(frames) : 0;
    nwbench::reportRatio(state, refNs > 0 ? numNs / refNs : 0.0, 1.3);
    CustomDamageNum::resetForTest();
}
BENCHMARK(BM_DamageNumbers)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
