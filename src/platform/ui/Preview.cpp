/*
 * Loads one UI package from disk, builds a single component under a temporary root, renders it and
 * optionally saves a PNG. The steps run in sequence and the first one to fail sets the exit code:
 * 2 bad target, 3 package file not found, 4 package rejected, 5 component not built, 6 PNG not
 * written.
 */
#include "platform/ui/Preview.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sys/Log.h"
#include "platform/ui/Package.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"

namespace plat::ui {

namespace {
bool readFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}
} // namespace

int runPreview(const std::string& target, const std::string& screenshotPath,
               const std::vector<std::string>& searchDirs, int width, int height,
               const std::function<void()>& registerFonts) {
    auto slash = target.find('/');
    std::string t = target.rfind("ui://", 0) == 0 ? target.substr(5) : target;
    slash = t.find('/');
    // Both halves must be non-empty: "Shop/" has its slash at 4 and size 5, so it is rejected.
    if (slash == std::string::npos || slash == 0 || slash + 1 >= t.size()) {
        Log::error("ui preview: expected package/Component, got '" + target + "'");
        return 2;
    }
    std::string pkg = t.substr(0, slash), comp = t.substr(slash + 1);
    std::vector<std::string> dirs = searchDirs;
    if (dirs.empty()) {
        dirs.push_back("assets/Game/fgui");
#ifdef NW_SOURCE_DIR
        dirs.push_back(std::string(NW_SOURCE_DIR) + "/assets/Game/fgui");
#endif
    }
    std::string prefix, bytes;
    // The first folder holding the package wins.
    for (auto& d : dirs) {
        std::string p = d + "/" + pkg + "/" + pkg;
        if (readFile(p + "_fui.bytes", bytes)) {
            prefix = p;
            break;
        }
    }
    // Tests the prefix, not the bytes, so an empty file counts as found and is left to addPackage
    // to judge.
    if (prefix.empty()) {
        Log::error("ui preview: no package '" + pkg + "' (" + pkg + "/" + pkg +
                   "_fui.bytes) in the asset folders");
        return 3;
    }
    Package* p = Package::addPackage(
        bytes, prefix,
        [](const std::string& name, const std::string& ext, ResourceType, Package::LoadDone done) {
            auto tex = UiTexture::fromPngFile(name + ext);
            if (!tex) Log::warn("ui preview: missing texture " + name + ext);
            // Answers before returning, with null for a missing image, so a lost atlas does not
            // leave the package waiting.
            done(tex);
        });
    if (!p) return 4;
    if (registerFonts) registerFonts();
    auto root = std::make_shared<Root>();
    root->setScreenSize(static_cast<float>(width), static_cast<float>(height));
    root->setDesignSize(kDesignSize.units().x, kDesignSize.units().y, Match::WidthOrHeight);
    NodePtr obj = Package::createObject(pkg, comp);
    if (!obj) {
        Package::removePackage(pkg);
        return 5;
    }
    root->addChild(obj);
    // Gives shown nodes one update with no time passed before they are drawn.
    root->update(0);
    int rc = 0;
    auto bmp = renderRoot(*root, Color::black());
    if (!screenshotPath.empty() && !savePng(*bmp, screenshotPath)) rc = 6;
    // The nodes go before the package they were built from.
    root->dispose();
    Package::removePackage(pkg);
    return rc;
}

} // namespace plat::ui
