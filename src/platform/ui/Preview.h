// The layout preview: one component rendered headless at the design size.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/DesignSize.h"

namespace plat::ui {

// target is "package/Component". Packages are looked up as <dir>/<pkg>/<pkg>_fui.bytes with their
// atlases beside them; the default dirs are assets/Game/fgui under the working folder and the
// source tree. registerFonts, when given, registers the game's fonts before anything is laid out.
// Writes a PNG when screenshotPath is not empty. Returns 0 on success.
int runPreview(const std::string& target, const std::string& screenshotPath,
               const std::vector<std::string>& searchDirs = {}, int width = kDesignSize.width,
               int height = kDesignSize.height, const std::function<void()>& registerFonts = {});

} // namespace plat::ui
