// A screen of 2,000 UI nodes: one frame's hit test plus draw-list build, in microseconds,
// against a flat walk over the same nodes as the reference.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/ui/DrawList.h"
#include "platform/ui/Root.h"
#include "platform/ui/Widgets.h"

namespace uibench {

using plat::Color;
using plat::Vec2;
using namespace plat::ui;

// 40 panels of 49 children (graphs, images, texts) plus the panels themselves: 2,000 nodes.
std::shared_ptr<Root> makeScreen(std::vector<Node*>& all) {
    // Fills all with raw pointers, each panel followed by its own children. The tree under the
    // returned root owns the nodes, so the pointers hold only while that root is alive, and the
    // root itself is not in the list.
    auto root = std::make_shared<Root>();
    root->setScreenSize(1280, 720);
    root->setDesignSize(plat::kDesignSize.units().x, plat::kDesignSize.units().y, Match::WidthOrHeight);
    auto tex = UiTexture::solid(8, 8, Color::white());
    for (int p = 0; p < 40; ++p) {
        auto panel = std::make_shared<Component>();
        panel->setOpaque(true);
        panel->setSize(120, 120);
        // Eight panels to a row, five rows. The last one, p = 39, lands at column 7 and row 4, so
        // at (875, 440). Panels are 120 high but rows are 110 apart, so neighbouring rows overlap
        // by 10.
        panel->setXY(static_cast<float>((p % 8) * 125), static_cast<float>((p / 8) * 110));
        all.push_back(panel.get());
        for (int c = 0; c < 49; ++c) {
            NodePtr n;
            // The remainder picks the kind, which gives 17 graphs, 16 images and 16 texts per
            // panel.
            if (c % 3 == 0) {
                auto g = std::make_shared<Graph>();
                g->drawRect(14, 14, 1, Color::black(), Color{0.2f, 0.4f, 0.8f, 1});
                n = g;
            } else if (c % 3 == 1) {
                auto i = std::make_shared<Image>();
                i->setTexture(tex);
                i->setSize(14, 14);
                n = i;
            } else {
                auto t = std::make_shared<TextField>();
                t->setFontSize(10);
                t->setText("x" + std::to_string(c));
                n = t;
            }
            // A 7 by 7 grid with a step of 17. The last child, c = 48, sits at (102, 102), so a 14
            // by 14 node there ends at 116, inside the panel's 120.
            n->setXY(static_cast<float>((c % 7) * 17), static_cast<float>((c / 7) * 17));
            n->setRotation(c % 5 == 0 ? 15.0f : 0.0f);
            panel->addChild(n);
            all.push_back(n.get());
        }
        root->addChild(panel);
    }
    return root;
}

void BM_UiHitTestAndDrawList(benchmark::State& state) {
    std::vector<Node*> all;
    auto root = makeScreen(all);
    DrawList dl;
    float x = 0;
    for (auto _ : state) {
        // Moves the probe so that successive hit tests do not repeat one point: 37, 74 and so on
        // up to 1221, which is past 1200 and sends the next one back to 0.
        x = x > 1200 ? 0 : x + 37;
        benchmark::DoNotOptimize(root->hitTestScreen({x, 300}));
        root->buildDrawList(dl);
        benchmark::DoNotOptimize(dl.vertices.data());
    }
    // Both counters are read after the loop, so the vertex figure describes the draw list as the
    // last build left it.
    state.counters["nodes"] = static_cast<double>(all.size());
    state.counters["vertices"] = static_cast<double>(dl.vertices.size());
    root->dispose();
}
BENCHMARK(BM_UiHitTestAndDrawList)->Unit(benchmark::kMicrosecond);

// Reference: a flat loop that transforms four corners per node, with no tree or content.
void BM_UiFlatReference(benchmark::State& state) {
    std::vector<Node*> all;
    auto root = makeScreen(all);
    // Sized once for four corners per node, 8,000 points in all, so the timed loop only writes and
    // never allocates.
    std::vector<Vec2> out(all.size() * 4);
    for (auto _ : state) {
        size_t k = 0;
        for (Node* n : all) {
            // toParent goes up one level only, so a child's corners end in panel coordinates, not
            // on the screen.
            out[k++] = n->toParent({0, 0});
            out[k++] = n->toParent({n->width(), 0});
            out[k++] = n->toParent({n->width(), n->height()});
            out[k++] = n->toParent({0, n->height()});
        }
        benchmark::DoNotOptimize(out.data());
    }
    root->dispose();
}
BENCHMARK(BM_UiFlatReference)->Unit(benchmark::kMicrosecond);

// Nothing on the screen is changed between updates, so this is the cost of walking an idle tree.
void BM_UiUpdate(benchmark::State& state) {
    std::vector<Node*> all;
    auto root = makeScreen(all);
    for (auto _ : state)
        root->update(0.016f);
    root->dispose();
}
BENCHMARK(BM_UiUpdate)->Unit(benchmark::kMicrosecond);

} // namespace uibench
