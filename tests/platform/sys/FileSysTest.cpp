/*
 * Runs FileSys against real files in a temporary folder: writing and reading back, failing writes,
 * listing and removal, and the choice of the default data folder. Failed writes must leave the old
 * contents and no stray files. The data folder test changes environment variables, which a small
 * guard class restores.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

#include "TempDir.h"
#include "platform/sys/FileSys.h"

namespace plat {
namespace {

using testing::TempDir;

TEST(FileSys, WriteCreatesFoldersAndReadsBack) {
    TempDir dir;
    const auto file = dir / "game/save/player.json";
    EXPECT_FALSE(FileSys::readAllText(file).has_value());
    ASSERT_TRUE(FileSys::writeAllText(file, "{\"name\":\"夜波\"}"));
    EXPECT_EQ(FileSys::readAllText(file).value(), "{\"name\":\"夜波\"}");
    // An empty file reads as an empty string, unlike a missing one, which has no value.
    ASSERT_TRUE(FileSys::writeAllText(file, ""));
    EXPECT_EQ(FileSys::readAllText(file).value(), "");
    const std::vector<uint8_t> bytes{0, 1, 2, 255};
    ASSERT_TRUE(FileSys::writeAllBytes(dir / "b.bin", bytes));
    EXPECT_EQ(FileSys::readAllBytes(dir / "b.bin").value(), bytes);
    // No temporary files stay behind.
    EXPECT_EQ(FileSys::list(dir / "game/save"), (std::vector<std::string>{"player.json"}));
}

TEST(FileSys, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const auto file = dir / "save.txt";
    ASSERT_TRUE(FileSys::writeAllText(file, "old contents"));

    // A file-size limit makes the write itself fail, for root too.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, so it can be raised again without privileges. The 28-character
    // text cannot fit in 4 bytes.
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = FileSys::writeAllText(file, "new contents that do not fit");
    // Restored before any check, as the limit holds for the whole process, including test output
    // sent to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(FileSys::readAllText(file).value(), "old contents");
    EXPECT_EQ(FileSys::list(dir.path()), (std::vector<std::string>{"save.txt"}));
}

TEST(FileSys, WriteOverAFolderOrUnderAFileFails) {
    TempDir dir;
    ASSERT_TRUE(FileSys::createDirectories(dir / "folder/inner"));
    EXPECT_FALSE(FileSys::writeAllText(dir / "folder", "x"));
    EXPECT_TRUE(FileSys::directoryExists(dir / "folder/inner"));
    ASSERT_TRUE(FileSys::writeAllText(dir / "plain", "x"));
    EXPECT_FALSE(FileSys::writeAllText(dir / "plain/child.txt", "y"));
    EXPECT_EQ(FileSys::readAllText(dir / "plain").value(), "x");
    EXPECT_FALSE(FileSys::readAllText(dir / "folder").has_value());
}

TEST(FileSys, ExistsRemoveAndList) {
    TempDir dir;
    ASSERT_TRUE(FileSys::writeAllText(dir / "kvsdk/b", "1"));
    ASSERT_TRUE(FileSys::writeAllText(dir / "kvsdk/a", "2"));
    ASSERT_TRUE(FileSys::createDirectories(dir / "kvsdk/c"));
    // b was written before a, so the expected list also fixes the sorted order.
    EXPECT_EQ(FileSys::list(dir / "kvsdk"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(FileSys::exists(dir / "kvsdk/a"));
    EXPECT_TRUE(FileSys::fileExists(dir / "kvsdk/a"));
    EXPECT_FALSE(FileSys::fileExists(dir / "kvsdk/c"));
    EXPECT_TRUE(FileSys::remove(dir / "kvsdk/a"));
    // Removing something that is not there counts as success.
    EXPECT_TRUE(FileSys::remove(dir / "kvsdk/missing"));
    EXPECT_FALSE(FileSys::exists(dir / "kvsdk/a"));
    EXPECT_FALSE(FileSys::remove(dir / "kvsdk")) << "a folder with contents needs removeAll";
    EXPECT_TRUE(FileSys::removeAll(dir / "kvsdk"));
    EXPECT_FALSE(FileSys::directoryExists(dir / "kvsdk"));
    EXPECT_TRUE(FileSys::list(dir / "kvsdk").empty());
}

// Remembers one environment variable and puts it back on destruction, telling a variable that was
// unset from one that was empty.
class EnvGuard {
  public:
    explicit EnvGuard(const char* name) : name_(name) {
        // Copied into a string, because a later setenv may invalidate the pointer from getenv.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FileSys, DefaultDataFolder) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(FileSys::defaultDataDir(), std::filesystem::path("/tmp/xdg/nightwave"));
    // An empty variable must act like an unset one and fall back to the folder under HOME.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(FileSys::defaultDataDir(), std::filesystem::path("/home/player/.local/share/nightwave"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FileSys::defaultDataDir(), std::filesystem::path("/home/player/.local/share/nightwave"));

    FileSys files("/data");
    EXPECT_EQ(files.dataPath("kvsdk/KVUserDevice_uuid"),
              std::filesystem::path("/data/kvsdk/KVUserDevice_uuid"));
}

} // namespace
} // namespace plat
