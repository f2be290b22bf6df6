/*
 * Checks the runtime's key and file storage against a real data folder, then the device values
 * that rest on storage and configuration. Keys and game files go in through KVStorageManager, and
 * filesOnDisk shows what actually reached the folder. The storage delegate and the hooks of
 * KVUserDevice are static, so tests that swap a hook put the old one back. Where a test needs a
 * new process, resetStatics drops what is held in memory while the files stay.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/data/Json.h"
#include "platform/sys/FileSys.h"
#include "sdk/KVLog.h"
#include "sdk/KVRuntime.h"
#include "sdk/KVStorageManager.h"
#include "sdk/KVUserDevice.h"
#include "sdk/SdkFixture.h"

using KVSDK::KVStorageManager;
using KVSDK::KVUserDevice;
using plat::FileSys;

namespace {

class SdkStorage : public nwtest::SdkFixture {
  protected:
    // The starting text tells a callback that never ran from one that reported a missing file. The
    // value is returned straight after the call, so this relies on readFile running its callback
    // before it returns.
    std::optional<std::string> readGame(const std::string& file) {
        std::optional<std::string> got = "(not called)";
        KVStorageManager::readFile(file, [&](const std::optional<std::string>& t) { got = t; });
        return got;
    }
    // Every file below the data folder, relative.
    std::vector<std::string> filesOnDisk() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::recursive_directory_iterator(dataDir.path()))
            if (e.is_regular_file())
                out.push_back(std::filesystem::relative(e.path(), dataDir.path()).string());
        // Directory iteration has no fixed order, so the list is sorted to compare with a literal.
        // Folders are left out, which means an empty folder does not show.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A delegate that keeps keys in a map, where a test can look at them. Its file half is a stub:
// writes and deletes claim success, and a read reports nothing.
class MemoryStorage : public KVSDK::KVStorageInterface {
  public:
    std::map<std::string, std::string> keys;
    std::optional<std::string> hook_getStorage(const std::string& key) override {
        auto it = keys.find(key);
        return it == keys.end() ? std::nullopt : std::optional(it->second);
    }
    bool hook_setStorage(const std::string& key, const std::string& data) override {
        keys[key] = data;
        return true;
    }
    void hook_readFile(const std::string&, KVSDK::FileCallback action) override { action(std::nullopt); }
    bool hook_writeFile(const std::string&, const std::string&) override { return true; }
    bool hook_deleteFile(const std::string&) override { return true; }
};

TEST_F(SdkStorage, KeysAndGameFilesLiveInTheirFolders) {
    EXPECT_TRUE(KVStorageManager::setStorage("k1", "v1"));
    EXPECT_TRUE(KVStorageManager::writeFile("record_game583", "{}"));
    EXPECT_EQ(KVStorageManager::getStorage("k1", "d"), "v1");
    EXPECT_EQ(readGame("record_game583"), "{}");
    // Keys land in kvsdk and game files in game, so the same name can be used in both without a
    // clash.
    EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{"game/record_game583", "kvsdk/k1"}));
    EXPECT_TRUE(KVStorageManager::setStorage("k1", "v2"));
    EXPECT_EQ(KVStorageManager::getStorage("k1", "d"), "v2");
}

// getStorage folds a missing key and an empty value into the default. readFile keeps them apart:
// no value for a missing file, an empty text for an empty one.
TEST_F(SdkStorage, MissingAndEmptyKeysGiveTheDefaultWhileFilesKeepThemApart) {
    EXPECT_EQ(KVStorageManager::getStorage("none", "def"), "def");
    ASSERT_TRUE(KVStorageManager::setStorage("empty", ""));
    EXPECT_EQ(KVStorageManager::getStorage("empty", "def"), "def");

    EXPECT_EQ(readGame("absent"), std::nullopt);
    ASSERT_TRUE(KVStorageManager::writeFile("blank", ""));
    EXPECT_EQ(readGame("blank"), "");
    EXPECT_TRUE(KVStorageManager::deleteFile("blank"));
    EXPECT_EQ(readGame("blank"), std::nullopt);
    // Deleting a file that is already gone still counts as success.
    EXPECT_TRUE(KVStorageManager::deleteFile("blank"));
}

TEST_F(SdkStorage, NamesThatAreNotPlainAreRefusedAndTouchNothing) {
    // Sits directly in the data folder, one level above the storage folders, where a name such as
    // "..\b" would lead if it were followed.
    FileSys::writeAllText(dataDir.path() / "b", "outside");
    // The last name is built with its length, because the plain constructor would stop at the zero
    // byte and leave the acceptable name "a".
    for (const std::string& name : {std::string("a/b"), std::string(".."), std::string(""), std::string("."),
                                    std::string("..\\b"), std::string("c:b"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        log.clear();
        EXPECT_FALSE(KVStorageManager::setStorage(name, "x"));
        EXPECT_EQ(KVStorageManager::getStorage(name, "def"), "def");
        EXPECT_FALSE(KVStorageManager::writeFile(name, "x"));
        EXPECT_EQ(readGame(name), std::nullopt);
        EXPECT_FALSE(KVStorageManager::deleteFile(name));
        // Five calls were made since the log was cleared, and each refusal logs one error.
        EXPECT_EQ(log.count(plat::LogLevel::Error), 5u);
    }
    EXPECT_EQ(filesOnDisk(), std::vector<std::string>{"b"});
    EXPECT_EQ(FileSys::readAllText(dataDir.path() / "b"), "outside");
}

// Blocking the folders with plain files makes the writes fail without relying on file permissions.
TEST_F(SdkStorage, AWriteThatFailsIsALoggedFalse) {
    // A file where the folder should be.
    ASSERT_TRUE(FileSys::writeAllText(dataDir.path() / "kvsdk", "not a folder"));
    ASSERT_TRUE(FileSys::writeAllText(dataDir.path() / "game", "not a folder"));
    EXPECT_FALSE(KVStorageManager::setStorage("k", "v"));
    EXPECT_FALSE(KVStorageManager::writeFile("f", "v"));
    EXPECT_EQ(log.count(plat::LogLevel::Error), 4u); // engine line and runtime line each
}

TEST_F(SdkStorage, OnlyTheFirstOfferedDelegateReplacesTheBuiltInOne) {
    auto first = std::make_shared<MemoryStorage>();
    auto second = std::make_shared<MemoryStorage>();
    KVStorageManager::setStorageDelegate(first, "KVModuleDemo");
    EXPECT_TRUE(log.contains("KVSDK/Tools/KVStorageManager: 设置存档module:KVModuleDemo"));
    log.clear();
    KVStorageManager::setStorageDelegate(second, "KVModuleOther");
    // The second offer is dropped without a log line.
    EXPECT_TRUE(log.lines().empty());
    KVStorageManager::setStorage("k", "v");
    EXPECT_EQ(first->keys.at("k"), "v");
    EXPECT_TRUE(second->keys.empty());
    // With a delegate in place the built-in storage is bypassed, so no key file appears.
    EXPECT_TRUE(filesOnDisk().empty());
}

TEST_F(SdkStorage, TheDeviceUuidIsMadeOnceAndKept) {
    const auto configured = KVUserDevice::tesselChannelId;
    KVUserDevice::tesselChannelId = [] { return std::string("ch7"); };
    const std::string id = KVUserDevice::uuid();
    // 36 characters of uuid, then "_ch7" from the channel hook.
    ASSERT_EQ(id.size(), 36u + 4u);
    EXPECT_EQ(id.substr(36), "_ch7");
    const auto stored = plat::tryParseJson(KVStorageManager::getStorage(KVUserDevice::kUuidKey, ""));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["uuid"], id);

    // Forgets the uuid held in memory. The channel is then changed, so a newly made id would end
    // in "_other"; getting the old one back shows it was read from storage.
    KVSDK::KVRuntime::resetStatics();
    KVUserDevice::tesselChannelId = [] { return std::string("other"); };
    EXPECT_EQ(KVUserDevice::uuid(), id);
    // The hook is static and would otherwise carry over into later tests.
    KVUserDevice::tesselChannelId = configured;
}

TEST_F(SdkStorage, AnUnusableStoredUuidIsLoggedAndReplaced) {
    setConfig(plat::Json::object()); // no channel id
    // In turn: a text that does not parse, an object without the key, a number, an array and a
    // null. None holds a usable text, so each must lead to a new uuid.
    for (const char* record : {"not json", "{}", R"({"uuid":5})", "[\"uuid\"]", R"({"uuid":null})"}) {
        SCOPED_TRACE(record);
        // Without this the second round would return the uuid remembered from the first and never
        // look at the stored record.
        KVSDK::KVRuntime::resetStatics();
        KVSDK::KVLog::setDebug(true);
        ASSERT_TRUE(KVStorageManager::setStorage(KVUserDevice::kUuidKey, record));
        // Cleared after the record is written, so the count below covers the uuid call alone.
        log.clear();
        const std::string id = KVUserDevice::uuid();
        EXPECT_EQ(id.size(), 37u); // uuid + "_" + no channel id
        EXPECT_EQ(log.count(plat::LogLevel::Error), 1u);
        const auto stored = plat::tryParseJson(KVStorageManager::getStorage(KVUserDevice::kUuidKey, ""));
        ASSERT_TRUE(stored);
        // The replacement is written back, so the next start finds a usable record.
        EXPECT_EQ((*stored)["uuid"], id);
    }
}

TEST_F(SdkStorage, GameNameAndLanguageComeFromTheConfiguration) {
    setConfig(plat::Json::object());
    // A missing name reads as an empty text.
    EXPECT_EQ(KVUserDevice::gameName(), "");
    const auto configured = KVUserDevice::configText;
    // Answers two keys and has no value for others, which shows that each getter asks for its own
    // key.
    KVUserDevice::configText = [](const std::string& key) -> std::optional<std::string> {
        if (key == "s_game_name") return "Nightwave";
        if (key == "s_sdk_game_language") return "zh-cn";
        return std::nullopt;
    };
    EXPECT_EQ(KVUserDevice::gameName(), "Nightwave");
    EXPECT_EQ(KVUserDevice::gameLanguage(), "zh-cn");
    KVUserDevice::configText = configured;
}

} // namespace
