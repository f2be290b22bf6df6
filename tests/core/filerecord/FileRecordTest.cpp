/*
 * Runs the game's saved record through its whole life: read or reset at init(), changed in memory,
 * written later by a flush, and deleted. A change only marks the record dirty; the write follows
 * within about three seconds of stepped frames, or at once on pause, focus loss or quit. Writes
 * pass through a recording bridge that notes each file name and can be told to fail, and the tests
 * then compare the ".rd" folder on disk with the record in memory. FileRecord's state is static,
 * so a test that plays a second start resets the engine and binds the bridge again before it calls
 * init().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../services/RecordingBridge.h"
#include "core/FileRecord.h"
#include "core/RecordFiles.h"
#include "platform/sys/FileSys.h"
#include "services/RecordFilesHook.h"
#include "services/SdkBridge.h"
#include "support/EngineFixture.h"

using plat::FileSys;
using plat::Json;

namespace {

// Written out here and not taken from FileRecord, so a changed file name fails the tests; a save
// already on disk is found by this name.
constexpr const char* kFile = "record_game583";

class FileRecordTest : public nwtest::EngineFixture {
  protected:
    // The record's files go through the middleware, as at boot.
    FileRecordTest() : bridge(sdktest::RecordingBridge::bind()) { KVSDK::installRecordFiles(); }
    // The hook is installed through a static function and would otherwise outlive this fixture and
    // its bridge.
    ~FileRecordTest() override { RecordFiles::install(nullptr); }

    FileSys::Path rd() const { return dataDir.path() / ".rd"; }
    FileSys::Path recordPath() const { return rd() / kFile; }
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    void writeRecordFile(const std::string& text) { ASSERT_TRUE(FileSys::writeAllText(recordPath(), text)); }
    // The record file as JSON (null when missing or not JSON).
    Json onDisk() const {
        auto t = FileSys::readAllText(recordPath());
        if (!t) return Json();
        auto j = plat::tryParseJson(*t);
        return j ? *j : Json();
    }
    // Relies on FileRecord::init calling back before it returns. The callback writes to a local
    // variable, which is also why a later call would be unsafe to allow.
    void init() {
        bool done = false;
        FileRecord::init([&](bool ok) { done = ok; });
        ASSERT_TRUE(done);
    }
    // Counts attempts by file name, so side files are left out and a write that the bridge made
    // fail still counts.
    size_t recordWrites() const {
        size_t n = 0;
        for (const auto& w : bridge.writes)
            n += w == kFile;
        return n;
    }
    // Compares small files by content, big ones by size (reading them is slow in debug builds).
    static bool sameText(const FileSys::Path& p, const std::string& text) {
        if (text.size() > 65536) return std::filesystem::file_size(p) == text.size();
        // A missing file gives an empty optional, which never equals a text, so it counts as
        // different.
        return FileSys::readAllText(p) == text;
    }
    // Every file outside ".rd/" with its content.
    std::map<std::string, std::string> outsideRd() const {
        std::map<std::string, std::string> out;
        for (auto it = std::filesystem::recursive_directory_iterator(dataDir.path());
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->path().filename() == ".rd") {
                // Skipping the entry alone would still let the iterator enter ".rd" at the next
                // ++it and list its files.
                it.disable_recursion_pending();
                continue;
            }
            // Folders and unreadable files get a marker instead of content, so a folder that
            // appears or vanishes also changes the map.
            out[it->path().string()] =
                it->is_regular_file() ? FileSys::readAllText(it->path()).value_or("?") : "<dir>";
        }
        return out;
    }
    // The state from the bind in the constructor. A test that binds again and wants to see the
    // writes uses the reference returned by that new bind.
    sdktest::RecordingBridge::State& bridge;
};

TEST_F(FileRecordTest, AFirstStartMakesAFreshRecordThatTheFirstFlushWrites) {
    init();
    EXPECT_TRUE(log.contains("提示] FileRecord._readRecord 存档未找到！重置存档！"));
    // The record's path root is only logged, and empty.
    EXPECT_EQ(FileRecord::RECORD_PATH_ROOT, "");
    const auto infos = log.texts(plat::LogLevel::Info);
    EXPECT_NE(std::find(infos.begin(), infos.end(), "rp"), infos.end());
    EXPECT_TRUE(FileRecord::isNewRecord);
    EXPECT_EQ(FileRecord::RECORD_DATA_FILE, "record_game583");
    EXPECT_EQ(FileRecord::getData("__age__"), "0");
    EXPECT_EQ(FileRecord::getData("__version__"), "1");
    EXPECT_EQ(FileRecord::getData("__files__"), "");
    EXPECT_EQ(FileRecord::getData("nothing"), std::nullopt);
    FileRecord::setData("sound", "1");
    EXPECT_FALSE(FileSys::exists(recordPath())); // nothing at once
    // At 60 frames a second the window is 180 frames: 175 must not write yet, and the 10 after
    // them go past the limit.
    step(60 * 3 - 5);
    EXPECT_FALSE(FileSys::exists(recordPath()));
    step(10);
    // The single setData raised the age from 0 to 1; the new key comes after the three that a
    // fresh record starts with.
    EXPECT_EQ(onDisk(), (Json{{"__age__", "1"}, {"__version__", "1"}, {"__files__", ""}, {"sound", "1"}}));
    EXPECT_FALSE(FileRecord::bNeedFlush);
}

TEST_F(FileRecordTest, ChangesWithinOneWindowCostOneWrite) {
    init();
    for (int i = 0; i < 10; ++i)
        FileRecord::setData("k" + std::to_string(i % 3), std::to_string(i));
    step(60 * 3 + 2);
    EXPECT_EQ(recordWrites(), 1u);
    // Ten changes take the age from 0 to 10. The keys repeat every three, so k0 gets 0, 3, 6 and
    // 9, and the last one stays.
    EXPECT_EQ(onDisk()["__age__"], "10");
    EXPECT_EQ(onDisk()["k0"], "9");
    step(60 * 6);
    EXPECT_EQ(recordWrites(), 1u); // clean: nothing more
}

// Every change counts the age up from whatever text the record holds.
TEST_F(FileRecordTest, EachChangeCountsTheAgeUpFromItsText) {
    struct Case {
        const char* name;
        std::optional<std::string> age; // nullopt: no age entry at all
        std::string after;
        bool first = true; // the age is the record's first entry
    };
    // Text that is no number counts as 0, so "x9" gives 1, and leading zeros are lost, so "007"
    // gives 8. 9223372036854775807 is the largest signed 64-bit value and must stay as it is, not
    // wrap to a negative number.
    const std::vector<Case> cases = {
        {"zero", "0", "1"},
        {"carry", "199", "200"},
        {"new digit", "999", "1000"},
        {"eighteen nines", std::string(18, '9'), "1" + std::string(18, '0')},
        {"nineteen digits", "1000000000000000000", "1000000000000000001"},
        {"largest", "9223372036854775807", "9223372036854775807"},
        {"leading zeros", "007", "8"},
        {"negative", "-5", "-4"},
        {"not a number", "x9", "1"},
        {"empty", "", "1"},
        {"not first", "41", "42", false},
        {"missing", std::nullopt, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is built by hand without init(), so it holds just what the case names.
        // Inserting "music" first puts the age in second place, which catches code that expects it
        // at the front.
        FileRecord::record = FileRecord::Record{};
        if (!c.first) FileRecord::record->insert_or_assign("music", "1");
        if (c.age) FileRecord::record->insert_or_assign(FileRecord::RECORD_AGE_KEY, *c.age);
        // Cleared so that the check below proves that setData itself sets the flag.
        FileRecord::bNeedFlush = false;
        FileRecord::setData("sound", "0");
        EXPECT_EQ(FileRecord::getData("__age__"), c.after);
        EXPECT_TRUE(FileRecord::bNeedFlush);
    }
}

TEST_F(FileRecordTest, SwapDataStoresTheTextAndHandsBackThePreviousOne) {
    init();
    std::string buf = "first";
    FileRecord::swapData("bag", buf); // a new key keeps the caller's text as well
    EXPECT_EQ(FileRecord::getData("bag"), "first");
    buf = "second";
    FileRecord::swapData("bag", buf);
    EXPECT_EQ(FileRecord::getData("bag"), "second");
    EXPECT_EQ(buf, "first");
    // Each swap counts as one change, just as setData does.
    EXPECT_EQ(FileRecord::getData("__age__"), "2");
    step(60 * 3 + 2);
    EXPECT_EQ(onDisk()["bag"], "second");

    // With no record held, the swap must be refused with a log line and leave the caller's buffer
    // untouched; otherwise the text would be lost.
    FileRecord::reset();
    buf = "early";
    FileRecord::swapData("bag", buf);
    EXPECT_TRUE(log.contains("FileRecord.setData before the record was read: bag"));
    EXPECT_EQ(buf, "early");
}

// The file holds the JSON writer's text of the record, in record order, whatever the strings hold,
// and reads back as the same record.
TEST_F(FileRecordTest, TheWrittenTextIsTheJsonWritersTextInRecordOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // The explicit length 3 keeps the bytes after a zero byte, where a plain literal would end.
    // "a\xff" and "b" are separate literals because b is a hex digit and would be read as part of
    // the escape.
    const std::vector<Case> cases = {
        {"plain, in insertion order", {{"zeta", "1"}, {"alpha", "2"}, {"mid", ""}}},
        {"quotes and backslashes", {{"q\"k", "a\"b\\c"}, {"\\", "\""}}},
        {"control characters", {{"nl", "a\nb\r\tc\b\f"}, {"low", std::string("\x01\x1f\x7f", 3)}}},
        {"a zero byte", {{"z", std::string("a\0b", 3)}}},
        {"UTF-8", {{"名字", "存档 ✓ 😀"}}},
        {"broken UTF-8", {{"bad", "a\xff" "b"}, {"cut", "\xe5\xad"}, {"ok", "x"}}},
        {"a JSON text as a value", {{"goal", R"({"a":{"b":[1,2]},"s":"x\"y"})"}}},
    };
    init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled directly and not through setData, so no age entry joins the case's own entries
        // and the text can be compared whole.
        FileRecord::record = FileRecord::Record{};
        Json expected = Json::object();
        for (const auto& [k, v] : c.entries) {
            FileRecord::record->insert_or_assign(k, v);
            expected[k] = v;
        }
        ASSERT_TRUE(FileRecord::flush());
        const std::optional<std::string> text = FileSys::readAllText(recordPath());
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, plat::dumpJson(expected));
        EXPECT_EQ(FileRecord::_encodeData(*FileRecord::record), *text);
        // For broken UTF-8 only the written text is checked; the bad bytes are not required to
        // come back from a read.
        if (std::string(c.name) != "broken UTF-8") {
            const std::optional<FileRecord::Record> back = FileRecord::_decodeData(*text);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, *FileRecord::record);
        }
    }
}

// Damaged or outdated inputs, each ending in a defined state with nothing outside ".rd/" touched.
TEST_F(FileRecordTest, DamagedInputsEndInADefinedState) {
    struct Case {
        const char* name;
        std::string text;
        const char* warning; // "" when the record is accepted
        bool keptAsBad;
        std::map<std::string, std::string> expect; // entries read back
    };
    const std::string fresh = "";
    // Two kinds of rejection: a text that is no flat object of strings is damaged, and one that
    // reads well but lacks version "1" has a changed version. That is why the number 1 as version
    // counts as damage, while "2" or an empty object counts as a version change. A missing or odd
    // age is no reason to reject.
    const std::vector<Case> cases = {
        {"not JSON",
         "this is not json",
         "警告] FileRecord._readRecord 存档数据损坏！重置存档！",
         true,
         {{"__age__", "0"}}},
        {"half written",
         R"({"__version__":"1","sound":"1)",
         "警告] FileRecord._readRecord 存档数据损坏！重置存档！",
         true,
         {}},
        {"empty object",
         "{}",
         "警告] FileRecord._readRecord 存档版本改变！重置存档！",
         true,
         {{"__version__", "1"}}},
        {"version 2",
         R"({"__version__":"2","sound":"0"})",
         "警告] FileRecord._readRecord 存档版本改变！重置存档！",
         true,
         {{"__version__", "1"}}},
        {"version as number",
         R"({"__version__":1})",
         "警告] FileRecord._readRecord 存档数据损坏！重置存档！",
         true,
         {}},
        {"array",
         "[\"__version__\",\"1\"]",
         "警告] FileRecord._readRecord 存档数据损坏！重置存档！",
         true,
         {}},
        {"null", "null", "警告] FileRecord._readRecord 存档数据损坏！重置存档！", true, {}},
        {"number member",
         R"({"__version__":"1","gold":5})",
         "警告] FileRecord._readRecord 存档数据损坏！重置存档！",
         true,
         {}},
        {"too deep",
         R"({"__version__":"1","x":)" + std::string(70, '[') + std::string(70, ']') + "}",
         "警告] FileRecord._readRecord 存档数据损坏！重置存档！",
         true,
         {}},
        {"huge",
         R"({"__version__":"1","x":")" + std::string(FileRecord::kMaxRecordBytes, 'a') + "\"}",
         "警告] FileRecord._readRecord 存档数据损坏！重置存档！",
         true,
         {}},
        {"missing meta keys", R"({"__version__":"1","sound":"0"})", "", false, {{"sound", "0"}}},
        {"bad age", R"({"__version__":"1","__age__":"x9"})", "", false, {{"__age__", "x9"}}},
        {"bom", "\xEF\xBB\xBF{\"__version__\":\"1\",\"music\":\"1\"}", "", false, {{"music", "1"}}},
        {"side files outside",
         R"({"__version__":"7","__files__":"../outside.txt;/etc/passwd;a/b;..;;C:x"})",
         "警告] FileRecord._readRecord 存档版本改变！重置存档！",
         true,
         {{"__files__", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case plays a separate start. Without removing ".rd", a .bad file from the case
        // before would satisfy or break the check for this one.
        resetEngine();
        sdktest::RecordingBridge::bind();
        FileSys::removeAll(dataDir.path() / ".rd");
        FileSys::writeAllText(dataDir.path() / "outside.txt", "outside");
        writeRecordFile(c.text);
        // Taken after outside.txt is planted and before init(), so both the reset and the deletion
        // at the end are covered by the comparison.
        const auto before = outsideRd();
        log.clear();
        init();
        ASSERT_TRUE(FileRecord::record.has_value());
        if (*c.warning) {
            EXPECT_TRUE(log.contains(c.warning));
            EXPECT_TRUE(FileRecord::isNewRecord);
            // Exactly the age, version and side file entries: nothing from the rejected text may
            // be carried over.
            EXPECT_EQ(FileRecord::record->size(), 3u);
            EXPECT_EQ(FileRecord::getData("__age__"), "0");
            EXPECT_TRUE(FileRecord::bNeedFlush);
        } else {
            EXPECT_TRUE(log.contains("---> 读取存档！"));
            EXPECT_FALSE(FileRecord::isNewRecord);
            EXPECT_FALSE(FileRecord::bNeedFlush);
        }
        for (const auto& [k, v] : c.expect)
            EXPECT_EQ(FileRecord::getData(k), v) << k;
        // The damaged record is kept as it was; the file itself stays until the first flush.
        EXPECT_EQ(FileSys::fileExists(rd() / "record_game583.bad"), c.keptAsBad);
        if (c.keptAsBad) {
            EXPECT_TRUE(sameText(rd() / "record_game583.bad", c.text));
        }
        EXPECT_TRUE(sameText(recordPath(), c.text));
        step(60 * 3 + 2);
        // Only a reset leaves the record dirty, so only then has the elapsed window replaced the
        // file with a fresh one.
        if (*c.warning) {
            EXPECT_EQ(onDisk()["__version__"], "1");
        }
        FileRecord::deletAllData(false);
        EXPECT_EQ(outsideRd(), before);
    }
}

TEST_F(FileRecordTest, SideFilesAreListedOnceAndOnlyPlainNamesAreDeleted) {
    FileSys::writeAllText(dataDir.path() / "outside.txt", "outside");
    // A real file below the data folder, so that a listed name resolved from there would show up
    // as a loss in outsideRd().
    FileSys::writeAllText(dataDir.path() / "etc" / "passwd", "root");
    init();
    FileRecord::setDataToFile("a.json", "A");
    FileRecord::setDataToFile("a.json", "A2");
    EXPECT_EQ(FileRecord::getData("__files__"), "a.json");
    FileRecord::setDataToFile("b.json", "B");
    EXPECT_EQ(FileRecord::getData("__files__"), "a.json;b.json");
    std::string got;
    FileRecord::getDataFromFile("a.json", [&](const std::string& t) { got = t; });
    EXPECT_EQ(got, "A2");
    // A name from outside the folder is refused.
    FileRecord::setDataToFile("../escape.json", "X");
    // got still holds "A2" at this point, so the next check passes only if a refused read calls
    // back as well.
    FileRecord::getDataFromFile("../outside.txt", [&](const std::string& t) { got = t; });
    EXPECT_EQ(got, "");
    EXPECT_FALSE(FileSys::exists(dataDir.path() / "escape.json"));
    EXPECT_EQ(FileRecord::getData("__files__"), "a.json;b.json");

    // A list that came from a save text with names that leave the folder.
    const auto before = outsideRd();
    FileRecord::record->insert_or_assign("__files__",
                                         "a.json;../outside.txt;/etc/passwd;etc/passwd;..;;b.json");
    log.clear();
    FileRecord::deletAllData(false);
    EXPECT_FALSE(FileSys::exists(rd() / "a.json"));
    EXPECT_FALSE(FileSys::exists(rd() / "b.json"));
    EXPECT_EQ(outsideRd(), before);
    size_t skipped = 0;
    for (const auto& w : log.texts(plat::LogLevel::Warn))
        skipped += w.rfind("FileRecord.deletFileData: skipped side file", 0) == 0;
    // Of the seven entries, a.json and b.json are plain. The two with a leading path, the relative
    // path, ".." and the empty entry between the semicolons make five.
    EXPECT_EQ(skipped, 5u);
}

// A record rejected while another is held: the held record's side files go, plain names only.
TEST_F(FileRecordTest, AResetDeletesTheHeldRecordsPlainSideFilesOnly) {
    FileSys::writeAllText(dataDir.path() / "outside.txt", "outside");
    FileSys::writeAllText(dataDir.path() / "etc" / "passwd", "root");
    init();
    FileRecord::setDataToFile("a.json", "A");
    ASSERT_TRUE(FileSys::exists(rd() / "a.json"));
    FileRecord::record->insert_or_assign("__files__", "../outside.txt;a.json;/etc/passwd;..;;etc/passwd");
    const auto before = outsideRd();
    // Version 7 makes the second init() reject the file while the first record is still in memory,
    // so the list to clean up comes from that held record.
    writeRecordFile(R"({"__version__":"7"})");
    log.clear();
    init();
    EXPECT_TRUE(log.contains("警告] FileRecord._readRecord 存档版本改变！重置存档！"));
    EXPECT_FALSE(FileSys::exists(rd() / "a.json"));
    EXPECT_EQ(outsideRd(), before);
    std::vector<std::string> skipped;
    for (const auto& w : log.texts(plat::LogLevel::Warn))
        if (w.rfind("FileRecord.deletFileData: skipped side file", 0) == 0) skipped.push_back(w);
    // The six entries hold one plain name, a.json; the empty one between two semicolons is counted
    // among the five skipped.
    EXPECT_EQ(skipped.size(), 5u) << ::testing::PrintToString(skipped);
    EXPECT_EQ(FileRecord::getData("__files__"), "");
}

TEST_F(FileRecordTest, AfterDeletingAllDataTheGameKeepsItsValuesAndTheNextStartIsFresh) {
    init();
    FileRecord::setData("items_data", "x");
    FileRecord::flush();
    ASSERT_TRUE(FileSys::exists(recordPath()));
    FileRecord::deletAllData(false);
    EXPECT_FALSE(FileSys::exists(recordPath()));
    EXPECT_EQ(FileRecord::getData("items_data"), "x");
    // The values stay usable in memory, but the version no longer matches "1". If a pending flush
    // writes this record again, the next init() rejects it and starts fresh.
    EXPECT_EQ(FileRecord::getData("__version__"), "1123698745");
    step(60 * 4); // the pending change may write the record again, with the odd version
    resetEngine();
    sdktest::RecordingBridge::bind();
    log.clear();
    init();
    EXPECT_TRUE(FileRecord::isNewRecord);
    EXPECT_EQ(FileRecord::getData("items_data"), std::nullopt);

    FileRecord::setData("a", "1");
    // With true the record in memory is reset too, so "a" is gone and just the three starting
    // entries remain.
    FileRecord::deletAllData(true);
    EXPECT_EQ(FileRecord::record->size(), 3u);
    EXPECT_EQ(FileRecord::getData("__age__"), "0");
}

TEST_F(FileRecordTest, AFailedWriteKeepsTheRecordDirtyForTheNextFlush) {
    init();
    FileRecord::setData("gold", "10");
    bridge.failWrites = true;
    step(60 * 3 + 2);
    EXPECT_EQ(recordWrites(), 1u);
    // The flag must survive a failed write, as it is what makes the next window try again;
    // clearing it would lose the change.
    EXPECT_TRUE(FileRecord::bNeedFlush);
    EXPECT_FALSE(FileSys::exists(recordPath()));
    EXPECT_TRUE(
        log.contains("FileRecord._writeRecord: the record was not written; retrying at the next flush"));
    EXPECT_FALSE(FileRecord::flush());
    bridge.failWrites = false;
    step(60 * 3);
    // Three attempts: the timed one and the direct flush() that failed, then the timed one that
    // went through.
    EXPECT_EQ(recordWrites(), 3u);
    EXPECT_FALSE(FileRecord::bNeedFlush);
    EXPECT_EQ(onDisk()["gold"], "10");
}

TEST_F(FileRecordTest, AWriteOntoAFolderFailsAndIsRetried) {
    // A folder in the file's place makes the write itself fail, without the bridge's failWrites
    // switch.
    ASSERT_TRUE(FileSys::createDirectories(recordPath()));
    init(); // a folder reads as no record
    FileRecord::setData("gold", "1");
    step(60 * 3 + 2);
    EXPECT_TRUE(FileRecord::bNeedFlush);
    ASSERT_TRUE(FileSys::removeAll(recordPath()));
    step(60 * 3);
    EXPECT_FALSE(FileRecord::bNeedFlush);
    EXPECT_EQ(onDisk()["gold"], "1");
}

// Pause, focus loss and quit write a read and changed record, and nothing else.
TEST_F(FileRecordTest, PauseFocusLossAndQuitFlushOnlyAReadAndDirtyRecord) {
    enum class Event { Pause, Resume, FocusLoss, FocusGain, Quit };
    struct Case {
        const char* name;
        bool read;
        bool dirty;
        Event event;
        bool writes;
    };
    const Case cases[] = {
        {"pause dirty", true, true, Event::Pause, true},
        {"pause clean", true, false, Event::Pause, false},
        {"resume dirty", true, true, Event::Resume, false},
        {"focus loss dirty", true, true, Event::FocusLoss, true},
        {"focus gain dirty", true, true, Event::FocusGain, false},
        {"quit dirty", true, true, Event::Quit, true},
        {"quit clean", true, false, Event::Quit, false},
        {"quit never read", false, false, Event::Quit, false},
        {"pause never read", false, false, Event::Pause, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngine();
        auto& b = sdktest::RecordingBridge::bind();
        FileSys::removeAll(rd());
        if (c.read) {
            // An accepted record starts clean. With no file, init() would make a fresh record that
            // is dirty from the start, and the clean cases would write.
            writeRecordFile(R"({"__version__":"1","__age__":"3","__files__":""})");
            init();
            if (c.dirty) FileRecord::setData("gold", "5");
        }
        step(); // well inside the 3 s window
        const size_t before = b.writes.size();
        switch (c.event) {
        case Event::Pause:
            world().broadcastPause(true);
            break;
        case Event::Resume:
            world().broadcastPause(false);
            break;
        case Event::FocusLoss:
            world().broadcastFocus(false);
            break;
        case Event::FocusGain:
            world().broadcastFocus(true);
            break;
        case Event::Quit:
            // The request is handled in the following step, so the write can be seen only after
            // it.
            engine().requestQuit();
            step();
            break;
        }
        // Counts writes of any file, not just the record, so an extra one fails too. The single
        // step before the event is far too short for the timed flush to add one.
        EXPECT_EQ(b.writes.size() - before, c.writes ? 1u : 0u);
        if (c.writes) {
            EXPECT_EQ(onDisk()["gold"], "5");
        }
        if (!c.read) {
            EXPECT_FALSE(FileSys::exists(recordPath()));
        }
    }
}

TEST_F(FileRecordTest, AgeCountsFromAMissingOrUnreadableValue) {
    writeRecordFile(R"({"__version__":"1","__age__":"nine"})");
    init();
    FileRecord::setData("a", "1");
    EXPECT_EQ(FileRecord::getData("__age__"), "1");
    // Once the entry is gone, the next change creates it again and counts from 0, the same result
    // as for the unreadable "nine".
    FileRecord::record->erase(std::string("__age__"));
    FileRecord::setData("a", "2");
    EXPECT_EQ(FileRecord::getData("__age__"), "1");
}

} // namespace
