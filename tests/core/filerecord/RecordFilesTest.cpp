/*
 * Checks the store that keeps records as files: the default one in the data folder's .rd
 * directory, then one installed in its place. The first tests call the store directly with good
 * and bad names. The last runs FileRecord on top of an in-memory store and reads its call log to
 * see which files are touched and in what order. The installed store is static state shared
 * between tests, so it has to be removed after use.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/FileRecord.h"
#include "core/RecordFiles.h"
#include "platform/sys/FileSys.h"
#include "support/EngineFixture.h"

using plat::FileSys;

namespace {

class RecordFilesTest : public nwtest::EngineFixture {
  protected:
    // Also covers a test that stops at a failed ASSERT: the installed MemoryFiles refers to a
    // State local to that test and must not stay installed after it.
    ~RecordFilesTest() override { RecordFiles::install(nullptr); }
    FileSys::Path rd() const { return dataDir.path() / ".rd"; }
    std::string read(const std::string& file) {
        // The placeholder tells a callback that never ran from one that delivered an empty text.
        // The helper counts on the callback running before readFile returns.
        std::string text = "<no callback>";
        RecordFiles::current().readFile(file, [&](const std::string& t) { text = t; });
        return text;
    }
};

// A store that keeps its files in memory and lists the calls it gets.
class MemoryFiles : public IRecordFiles {
  public:
    // Kept outside the store because install takes ownership of the store, and the test still
    // reads the calls after it is removed.
    struct State {
        std::map<std::string, std::string> files;
        std::vector<std::string> calls;
    };
    explicit MemoryFiles(State& s) : s_(s) {}
    void readFile(const std::string& file, std::function<void(const std::string&)> callback) override {
        s_.calls.push_back("read " + file);
        auto it = s_.files.find(file);
        callback(it == s_.files.end() ? std::string() : it->second);
    }
    bool writeFile(const std::string& file, const std::string& data) override {
        s_.calls.push_back("write " + file);
        s_.files[file] = data;
        return true;
    }
    bool deleteFile(const std::string& file) override {
        s_.calls.push_back("delete " + file);
        s_.files.erase(file);
        return true;
    }

  private:
    State& s_;
};

TEST_F(RecordFilesTest, WithNothingInstalledTheFilesLiveInTheDataFolder) {
    IRecordFiles& files = RecordFiles::current();
    EXPECT_EQ(read("record_game583"), "");
    ASSERT_TRUE(files.writeFile("record_game583", "{\"a\":\"1\"}"));
    EXPECT_EQ(FileSys::readAllText(rd() / "record_game583"), "{\"a\":\"1\"}");
    EXPECT_EQ(read("record_game583"), "{\"a\":\"1\"}");
    EXPECT_TRUE(files.deleteFile("record_game583"));
    EXPECT_FALSE(FileSys::exists(rd() / "record_game583"));
    EXPECT_TRUE(files.deleteFile("record_game583")); // already gone
    ASSERT_TRUE(FileSys::createDirectories(rd() / "folder"));
    EXPECT_FALSE(files.deleteFile("folder"));
    EXPECT_TRUE(FileSys::directoryExists(rd() / "folder"));
}

TEST_F(RecordFilesTest, NamesThatWouldLeaveTheRecordFolderAreRefused) {
    FileSys::writeAllText(dataDir.path() / "outside.txt", "outside");
    // The last name is built with its length, 3, because a plain literal would end at the null
    // byte and become the acceptable name "a".
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../outside.txt", "a/b", "a\\b",
                                                            "C:x", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        // Cleared per name, so the 3 errors counted below belong to one write, one delete and one
        // read.
        log.clear();
        EXPECT_FALSE(FileSys::isPlainFileName(name));
        EXPECT_FALSE(RecordFiles::current().writeFile(name, "x"));
        EXPECT_FALSE(RecordFiles::current().deleteFile(name));
        EXPECT_EQ(read(name), "");
        EXPECT_EQ(log.count(plat::LogLevel::Error), 3u);
    }
    EXPECT_EQ(FileSys::readAllText(dataDir.path() / "outside.txt"), "outside");
    EXPECT_TRUE(FileSys::isPlainFileName("record_game583.bad"));
}

TEST_F(RecordFilesTest, TheRecordUsesTheInstalledStoreUntilItIsRemoved) {
    MemoryFiles::State state;
    state.files["record_game583"] = R"({"__version__":"1","sound":"0"})";
    RecordFiles::install(std::make_unique<MemoryFiles>(state));
    FileRecord::init(nullptr);
    EXPECT_EQ(FileRecord::getData("sound"), "0");
    FileRecord::setData("sound", "1");
    FileRecord::setDataToFile("side", "text");
    ASSERT_TRUE(FileRecord::flush());
    // setData was called before setDataToFile, yet the record is written last: the change waits in
    // memory until flush.
    EXPECT_EQ(state.calls,
              (std::vector<std::string>{"read record_game583", "write side", "write record_game583"}));
    EXPECT_NE(state.files["record_game583"].find("\"sound\":\"1\""), std::string::npos);
    EXPECT_EQ(state.files["side"], "text");
    EXPECT_FALSE(FileSys::exists(rd()));

    RecordFiles::install(nullptr);
    // Writes the record although nothing was set since the last flush, this time to the default
    // folder.
    ASSERT_TRUE(FileRecord::flush());
    EXPECT_TRUE(FileSys::exists(rd() / "record_game583"));
    EXPECT_EQ(state.calls.size(), 3u);
}

} // namespace
