// The runtime bound through the middleware: start, requests and answers, the game-file contract,
// and the host message entries that this binding does not take.
#include <gtest/gtest.h>

#include <memory>

#include "platform/sys/FileSys.h"
#include "sdk/SdkFixture.h"
#include "services/KVSdkMiddleware.h"
#include "services/NativeBridge.h"
#include "services/SdkBridge.h"

using namespace KVSDK;
using plat::FileSys;

namespace {

// Runs the native bridge behind KVSdkMiddleware, so files, start-up and requests take the same
// path as in the game. SetUp binds a new bridge and collects the response texts in answers, while
// read turns the callback of readFile into a return value. One test leaves the middleware aside
// and sends host messages to a scene object, which must refuse them.
class NativeBridge : public nwtest::SdkFixture {
  protected:
    void SetUp() override {
        KVSdkMiddleware::bind(std::make_unique<Reflecter::NativeBridge>());
        KVSdkMiddleware::responeCallBack = [this](const std::string& t) { answers.push_back(t); };
    }
    std::string read(const std::string& name) {
        // Tells a callback that never ran from one that delivered an empty text.
        std::string got = "unset";
        KVSdkMiddleware::readFile(name, [&](const std::string& t) { got = t; });
        return got;
    }
    std::vector<std::string> answers;
};

TEST_F(NativeBridge, GameFilesLiveInTheRuntimeGameFolder) {
    EXPECT_EQ(read("record_game583"), "");
    EXPECT_TRUE(KVSdkMiddleware::writeFile("record_game583", "{\"a\":1}"));
    EXPECT_TRUE(FileSys::fileExists(dataDir.path() / "game" / "record_game583"));
    EXPECT_FALSE(FileSys::exists(dataDir.path() / ".rd"));
    EXPECT_EQ(read("record_game583"), "{\"a\":1}");
    // An empty file and a missing one read the same, as "", so only the file system can tell them
    // apart.
    EXPECT_TRUE(KVSdkMiddleware::writeFile("record_game583", ""));
    EXPECT_EQ(read("record_game583"), "");
    EXPECT_TRUE(KVSdkMiddleware::deleteFile("record_game583"));
    EXPECT_FALSE(FileSys::exists(dataDir.path() / "game" / "record_game583"));
    // Deleting a file that is already gone counts as success.
    EXPECT_TRUE(KVSdkMiddleware::deleteFile("record_game583"));
}

TEST_F(NativeBridge, NamesThatWouldLeaveTheFolderAreRefused) {
    for (const char* bad : {"../x", "a/b", "", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(KVSdkMiddleware::writeFile(bad, "x"));
        EXPECT_EQ(read(bad), "");
    }
    // From the game folder, "../x" would land exactly here.
    EXPECT_FALSE(FileSys::exists(dataDir.path() / "x"));
}

TEST_F(NativeBridge, StartAndRequestsGoThroughTheRuntime) {
    KVSdkMiddleware::init();
    step(2);
    EXPECT_TRUE(KVSdkMiddleware::isAllowStartGame);
    KVSdkMiddleware::request(R"({"cmd":"/c/getBaseChannelInfo","data":{}})");
    step(6);
    ASSERT_EQ(answers.size(), 1u);
    // rfind with position 0 matches only at the start, so this compares a prefix and leaves the
    // rest of the answer open.
    EXPECT_EQ(answers[0].rfind(R"({"cmd":"/c/getBaseChannelInfoResult","data":{"appName":)", 0), 0u) << answers[0];
}

TEST_F(NativeBridge, HostMessageEntriesAreRefused) {
    plat::SceneObject* obj = world().createObject("SdkBridge");
    obj->getOrAddComponent<SdkBridge>();
    std::vector<std::string> routed;
    for (const char* entry : {"js2ostrel", "android2ostrel", "ios2ostrel"})
        world().sendMessage("SdkBridge", entry, R"({"cmd":"/c/payResult","data":{}})");
    step();
    std::size_t refusals = 0;
    for (const std::string& t : log.texts(plat::LogLevel::Warn))
        refusals += t.find("this build takes SDK messages only through") != std::string::npos ? 1 : 0;
    // One warning for each of the three entries.
    EXPECT_EQ(refusals, 3u);
}

} // namespace
