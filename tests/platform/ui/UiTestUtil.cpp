/*
 * Feeds the sample package to the toolkit from disk. Both loaders pass Package the descriptor
 * bytes and a callback that records the requested path; one answers inside the callback, the other
 * parks the done function until answerAtlases() runs.
 */
#include "UiTestUtil.h"

#include <fstream>
#include <sstream>

namespace uitest {

std::string UiTest::readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

Package* UiTest::loadSample() {
    std::string prefix = dataDir() + "/sample/sample";
    return Package::addPackage(
        readFile(prefix + "_fui.bytes"), prefix,
        [this](const std::string& name, const std::string& ext, ResourceType, Package::LoadDone done) {
            requested.push_back(name + ext);
            done(UiTexture::fromPngFile(name + ext));
        });
}

Package* UiTest::loadSampleDeferred() {
    std::string prefix = dataDir() + "/sample/sample";
    return Package::addPackage(
        readFile(prefix + "_fui.bytes"), prefix,
        [this](const std::string& name, const std::string& ext, ResourceType, Package::LoadDone done) {
            requested.push_back(name + ext);
            pendingAtlases.push_back({name + ext, std::move(done)});
        });
}

void UiTest::answerAtlases(bool withTexture) {
    // Moved out before the loop, so a done callback that triggers another atlas request appends to
    // the emptied member, not to the vector being walked.
    auto p = std::move(pendingAtlases);
    pendingAtlases.clear();
    for (auto& [path, done] : p)
        done(withTexture ? UiTexture::fromPngFile(path) : nullptr);
}

} // namespace uitest
