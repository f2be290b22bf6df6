/*
 * Exercises the Android bridge on the desktop channel, from the middleware's file calls down to
 * the files on disk, and from its start to the delivery of a message. Files are written, read and
 * deleted through KVSdkMiddleware and then checked directly in the .rd folder under the data
 * folder. For messages, the response callback is set before initSDK, which creates the receiver
 * object; a message sent to that object reaches the callback by the next step. Refusals show in
 * the log, so the table tests clear it before each name.
 */
#include <gtest/gtest.h>

#include "platform/net/JavaChannel.h"
#include "platform/sys/FileSys.h"
#include "services/AndroidBridge.h"
#include "services/KVSdkMiddleware.h"
#include "services/SdkStandin.h"
#include "support/EngineFixture.h"

using KVSDK::KVSdkMiddleware;
using KVSDK::Reflecter::AndroidBridge;
using KVSDK::Reflecter::KVAndroidBridge;
using plat::FileSys;

namespace {

class AndroidBridgeTest : public nwtest::EngineFixture {
  protected:
    FileSys::Path rd() const { return dataDir.path() / ".rd"; }
    // The starting value tells a callback that never ran from a file that reads as empty. The text
    // is returned at once, so the callback has to run inside readFile.
    std::string read(const std::string& name) {
        std::string got = "unset";
        KVSdkMiddleware::readFile(name, [&](const std::string& t) { got = t; });
        return got;
    }
};

// Follows one file through its life. Asking for the path must not create the folder, a second
// write replaces the text, and deleting a file that is already gone still counts as success.
TEST_F(AndroidBridgeTest, GameFilesLiveInTheRdFolderOfTheDataFolder) {
    EXPECT_EQ(AndroidBridge::getCacheGameFile("record_game583"), dataDir.str() + "/.rd/record_game583");
    EXPECT_FALSE(FileSys::exists(rd()));
    // A missing file reads as the empty text, inside the call.
    EXPECT_EQ(read("record_game583"), "");
    // The first write creates the folder.
    ASSERT_TRUE(KVSdkMiddleware::writeFile("record_game583", "{\"a\":\"1\"}"));
    EXPECT_EQ(FileSys::readAllText(rd() / "record_game583"), "{\"a\":\"1\"}");
    EXPECT_EQ(read("record_game583"), "{\"a\":\"1\"}");
    ASSERT_TRUE(KVSdkMiddleware::writeFile("record_game583", "x"));
    EXPECT_EQ(read("record_game583"), "x");
    EXPECT_TRUE(KVSdkMiddleware::deleteFile("record_game583"));
    EXPECT_TRUE(KVSdkMiddleware::deleteFile("record_game583"));
    EXPECT_EQ(read("record_game583"), "");
}

TEST_F(AndroidBridgeTest, NamesThatWouldLeaveTheFolderAreRefused) {
    FileSys::writeAllText(dataDir.path() / "outside", "keep");
    FileSys::writeAllText(rd() / "inside", "in");
    // The name with a NUL is given its length of 3; built from the literal alone it would end at
    // the NUL and become the harmless name "a".
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../outside", "/tmp/x", "a/b",
                                                            "a\\b", "C:x", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        log.clear();
        EXPECT_EQ(read(name), "");
        EXPECT_FALSE(KVSdkMiddleware::writeFile(name, "bad"));
        EXPECT_FALSE(KVSdkMiddleware::deleteFile(name));
        // A refused read gives the same empty text as a missing file, so the log makes the
        // difference: one error each for the read, the write and the delete.
        EXPECT_EQ(log.count(plat::LogLevel::Error), 3u);
    }
    EXPECT_EQ(FileSys::readAllText(dataDir.path() / "outside"), "keep");
    // The full listings show that no refused write left a file behind, in the .rd folder or beside
    // it.
    EXPECT_EQ(FileSys::list(dataDir.path()), (std::vector<std::string>{".rd", "outside"}));
    EXPECT_EQ(FileSys::list(rd()), std::vector<std::string>{"inside"});
}

TEST_F(AndroidBridgeTest, TheCachePathOfANameThatIsNotPlainIsEmptyAndLogged) {
    const std::string nul("a\0b", 3);
    struct Case {
        std::string name;
        std::string path; // empty: refused
    };
    // A leading dot is allowed, and so is "..x"; only the exact names "." and ".." are refused,
    // along with separators, a drive prefix, a NUL and the empty name.
    const std::vector<Case> cases = {
        {"record_game583", dataDir.str() + "/.rd/record_game583"},
        {".record_game583.tmp1_0", dataDir.str() + "/.rd/.record_game583.tmp1_0"},
        {"..x", dataDir.str() + "/.rd/..x"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"../outside", ""},
        {"/tmp/x", ""},
        {"a/b", ""},
        {"a\\b", ""},
        {"C:x", ""},
        {nul, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(AndroidBridge::getCacheGameFile(c.name), c.path);
        const auto errors = log.texts(plat::LogLevel::Error);
        if (c.path.empty()) {
            ASSERT_EQ(errors.size(), 1u);
            // rfind with position 0 tests for a prefix only, so the rest of the message may vary.
            EXPECT_EQ(errors[0].rfind("AndroidBridge.getCacheGameFile: refused file name", 0), 0u)
                << errors[0];
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

// The sweep goes by name: reading record_game583 removes the temporary file that carries its name
// and leaves the one of another file alone.
TEST_F(AndroidBridgeTest, ReadingSweepsTheLeftoversOfAKilledWrite) {
    FileSys::writeAllText(rd() / "record_game583", "{}");
    FileSys::writeAllText(rd() / ".record_game583.tmp999_0", "half");
    FileSys::writeAllText(rd() / ".other.tmp1_0", "not ours");
    EXPECT_EQ(read("record_game583"), "{}");
    EXPECT_EQ(FileSys::list(rd()), (std::vector<std::string>{".other.tmp1_0", "record_game583"}));
}

TEST_F(AndroidBridgeTest, StartReportsSuccessAtOnceAndMakesOneReceiver) {
    std::vector<bool> started;
    int answers = 0;
    KVSdkMiddleware::responeCallBack = [&](const std::string&) { ++answers; };
    KVSdkMiddleware::initSDK([&](bool ok) { started.push_back(ok); });
    // No frame has run yet, so success is reported inside initSDK.
    EXPECT_EQ(started, std::vector<bool>{true});
    ASSERT_NE(KVAndroidBridge::Inst, nullptr);
    EXPECT_TRUE(log.contains("KVAndroidBridge android inited."));
    // A second start keeps the first receiver and its callback.
    int second = 0;
    KVAndroidBridge::Init([&](const std::string&) { ++second; });
    size_t receivers = 0;
    // The comparison adds 1 for every root object with the receiver's name, so a second receiver
    // would show as 2.
    for (size_t i = 0; i < world().persistentScene().rootCount(); ++i)
        receivers += world().persistentScene().root(i)->name() == "KVAndroidBridge";
    EXPECT_EQ(receivers, 1u);
    // The message goes to the object by name, so the counts show which callback it kept: the first
    // gets the answer and the one passed to the second Init stays at 0.
    world().sendMessage("KVAndroidBridge", "android2ostrel", "{}");
    step();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(second, 0);
    // The desktop channel knows the receiver.
    auto* desk = dynamic_cast<plat::DesktopJavaChannel*>(plat::JavaChannel::current());
    // The cast gives null for any other kind of channel, and the assertion then ends the test
    // before the pointer is used.
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->receiverObject(), "KVAndroidBridge");
    EXPECT_EQ(desk->receiverMethod(), "android2ostrel");
}

// A second component is reported as a duplicate, but the bridge must still be set afterwards.
TEST_F(AndroidBridgeTest, ASecondComponentReattachesAfterTheDuplicateError) {
    KVSdkMiddleware::initSDK([](bool) {});
    plat::SceneObject* extra = world().createObject("KVAndroidBridge");
    extra->addComponent<KVAndroidBridge>();
    EXPECT_TRUE(log.contains("KVAndroidBridge duplicate create kvOstrelBridge."));
    EXPECT_NE(KVAndroidBridge::kvOstrelBridge, nullptr);
}

// There is no initSDK here on purpose: the request must leave neither a warning nor an error.
TEST_F(AndroidBridgeTest, RequestsBeforeTheStartAreDroppedSilently) {
    KVSdkMiddleware::request(R"({"cmd":"/c/getBaseChannelInfo","data":null})");
    EXPECT_TRUE(log.texts(plat::LogLevel::Warn).empty());
    EXPECT_TRUE(log.texts(plat::LogLevel::Error).empty());
}

} // namespace
