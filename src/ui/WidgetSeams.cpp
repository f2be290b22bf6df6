/*
 * Installs lambdas in the Seams tables so that callers can use these widgets without including
 * their classes. Views travel as Seams::View handles, and each entry that takes one casts it back
 * to the concrete widget before forwarding the call. A handle of another type makes the plain
 * entries do nothing, while the two flight entries still run their completion action.
 */
#include "ui/WidgetSeams.h"

#include "core/Seams.h"
#include "platform/ui/Package.h"
#include "ui/CustomDamageNum.h"
#include "ui/ViewTipItem.h"

void WidgetSeams::fill() {
    // The entries stay filled across resets: installing them once is enough.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] {
        Seams::IconAnim.create = [] { return std::make_shared<IconAnim>(); };
        Seams::IconAnim.setUrl = [](const Seams::View& v, const std::string& url) {
            if (auto* icon = dynamic_cast<IconAnim*>(v.get())) icon->setUrl(url);
        };
        Seams::IconAnim.burstOutAndJumpTo = [](const Seams::View& v, float time, plat::Vec2 from, plat::Vec2 to,
                                               float scale, Seams::Action done) {
            // A caller may be waiting for `done`, so with a null or foreign view it runs at once
            // instead of being dropped.
            if (auto* icon = dynamic_cast<IconAnim*>(v.get()))
                icon->burstOutAndJumpTo(time, from, to, scale, std::move(done));
            else if (done)
                done();
        };
        Seams::IconAnim.bezierTo = [](const Seams::View& v, float time, plat::Vec3 from, plat::Vec3 to, float rate,
                                      Seams::Action done) {
            if (auto* icon = dynamic_cast<IconAnim*>(v.get()))
                icon->bezierTo(time, from, to, rate, std::move(done));
            else if (done)
                done();
        };
        Seams::ViewTipIcon = [](const std::string& itemId, int amount, plat::Vec2 gPos) {
            ViewTipIcon::show(itemId, amount, gPos);
        };
        Seams::CustomScoreBar.create = []() -> Seams::View {
            // The cast gives null if the package object is not a CustomScoreBar, so callers can
            // receive an empty view.
            return std::dynamic_pointer_cast<CustomScoreBar>(plat::ui::Package::createObject("main", "CustomScoreBar"));
        };
        Seams::CustomScoreBar.play = [](const Seams::View& v, float x, float y, float value) {
            if (auto* bar = dynamic_cast<CustomScoreBar*>(v.get())) bar->play(x, y, value);
        };
        Seams::battle.CustomDamageNum_playItem = [](const std::string& text, plat::Vec3 pos, plat::Color color) {
            CustomDamageNum::playItem(text, pos, color);
        };
    });
}
