// The end-of-run, pause and dialog screens over the battle fixture: the HUD harness plus taps on
// bound nodes, the pause mask and a few waits.
#pragma once

#include <string>

#include "ui/HudHarness.h"
#include "battle/GameManager.h"
#include "platform/ui/Event.h"
#include "ui/Director.h"

namespace runendtest {

class RunendTest : public hudtest::HudTest {
  protected:
    // A real click on a node (debounce, sound and handler as the binding made them).
    static void click(plat::ui::Node& n) { n.dispatch(plat::ui::EventType::Click); }
    // Frames past any debounce and close animation.
    void settle(int n = 40) { bf().frames(n); }
    static bool paused(int bit) { return (GameManager::pauseFlag & bit) != 0; }
    // Lines of any level that contain `text`.
    size_t linesWith(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) ++n;
        return n;
    }
};

} // namespace runendtest
