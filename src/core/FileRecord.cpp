/*
 * Keeps the save in memory as one map of texts by key and stores it as a JSON object in a single
 * file. init reads that file, or starts a fresh record when it is missing, damaged or of another
 * version, then starts a loop timer and a guard object. setData and swapData change only memory
 * and set a dirty flag; the timer or the guard's pause, focus and quit events write the record
 * later. Texts can also go to side files, whose names the record lists so that a reset can delete
 * them.
 */
#include "core/FileRecord.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/RecordFiles.h"
#include "core/Timer.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"
using plat::Json;
using plat::Log;

namespace {

// Registered during static initialization; the comma expression only gives the call a value to
// initialize the constant with.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { FileRecord::reset(); }), true);

// The guard object survives scene loads, so repeated init calls make just one; reset clears the
// flag so the next init makes another.
bool gGuardMade = false;
std::shared_ptr<Timer> gFlushTimer;

// "a;b" gives "a" and "b", and an empty list gives no names. A trailing separator yields an empty
// last name.
std::vector<std::string> splitFiles(const std::string& list) {
    std::vector<std::string> out;
    if (list.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = list.find(';', start);
        out.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

IRecordFiles& store() {
    return RecordFiles::current();
}

// A name cut for a log line.
std::string clip(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    std::size_t cut = max;
    // UTF-8 continuation bytes have the top bits 10, so the cut steps back until it stands before
    // a character's first byte.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // on a character boundary
    return ::fmt::format("{}...({} bytes)", text.substr(0, cut), text.size());
}

// Side-file names come from the save text: only plain names inside ".rd/" are used.
bool acceptSideFile(const std::string& name, const char* op) {
    if (plat::FileSys::isPlainFileName(name)) return true;
    Log::warn("FileRecord.{}: skipped side file \"{}\": not a plain file name", op, clip(name, 256));
    return false;
}

// The whole text must be a number that fits: null, "12x" and an overflowing value all give 0.
int64_t parseAge(const std::string* text) {
    int64_t v = 0;
    if (!text) return 0;
    auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || p != text->data() + text->size()) return 0;
    return v;
}

// Adds one to a plain decimal count in place; false (text untouched) for anything else: a sign,
// leading zeros, other characters or too many digits.
bool countUp(std::string& text) {
    // Eighteen nines still grow correctly to nineteen digits within int64_t; from there on bumpAge
    // takes its parsing path, which guards the maximum.
    if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    std::size_t i = text.size();
    // Carries through trailing nines: "199" becomes "100" and then "200", while "99" becomes "00"
    // and gets a leading 1.
    while (i > 0 && text[i - 1] == '9')
        text[--i] = '0';
    if (i == 0)
        text.insert(text.begin(), '1');
    else
        ++text[i - 1];
    return true;
}

} // namespace

void FileRecord::init(std::function<void(bool)> callback) {
    RECORD_DATA_FILE = "record_game583";
    Log::info("rp" + RECORD_PATH_ROOT);
    // The callback runs inside this call, before the timer and guard exist. The file name must
    // already be set, as the read uses it.
    _readRecord(callback);
    plat::Engine* e = plat::Engine::current();
    // Without an engine there is no timer or guard, so the record is written only when flush or
    // flushIfDirty is called.
    if (!e) return;
    // A second init stops the earlier loop first, so two timers never run side by side.
    if (gFlushTimer) gFlushTimer->stop();
    gFlushTimer = Timer::callLoop(kFlushInterval, [] { _onTimerSpan(); });
    if (!gGuardMade) {
        gGuardMade = true;
        plat::World& w = e->world();
        plat::SceneObject* obj = w.createObject("FileRecord");
        w.dontDestroyOnLoad(obj);
        obj->addComponent<FileRecordGuard>();
    }
}

void FileRecord::_readRecord(const std::function<void(bool)>& callback) {
    std::string text;
    // The text is tested right below, so this relies on the store calling back before readFile
    // returns.
    store().readFile(RECORD_DATA_FILE, [&](const std::string& t) { text = t; });
    if (text.empty()) {
        Log::warn("提示] FileRecord._readRecord 存档未找到！重置存档！");
        resetRecord();
    } else if (std::optional<Record> decoded = _decodeData(text); !decoded) {
        Log::warn("警告] FileRecord._readRecord 存档数据损坏！重置存档！");
        // Copied before the reset, because the reset marks the fresh record for writing under the
        // same file name.
        keepBadCopy(text);
        resetRecord();
    } else if (const std::string* v = decoded->get(RECORD_VERSION_KEY); !v || *v != RECORD_VERSION) {
        Log::warn("警告] FileRecord._readRecord 存档版本改变！重置存档！");
        keepBadCopy(text);
        resetRecord();
    } else {
        Log::info("---> 读取存档！");
        record = std::move(*decoded);
        bNeedFlush = false;
        isNewRecord = false;
    }
    // Passes true even after a reset; isNewRecord is what tells a fresh record from a loaded one.
    if (callback) callback(true);
}

void FileRecord::keepBadCopy(const std::string& text) {
    const std::string bad = RECORD_DATA_FILE + kBadSuffix;
    if (store().writeFile(bad, text))
        Log::warn("FileRecord: the rejected record is kept as {}", bad);
    else
        Log::error("FileRecord: cannot keep the rejected record as {}", bad);
}

std::string FileRecord::_encodeData(const Record& data) {
    std::string out;
    encodeInto(data, out);
    return out;
}

void FileRecord::encodeInto(const Record& data, std::string& out) {
    // The text the JSON writer gives for an object of these strings, written straight out.
    out.clear();
    plat::appendJsonObject(out, data, [](std::string& o, const std::string& v) { plat::appendJsonString(o, v); });
}

// All or nothing: one member that is not a string rejects the whole text, so a partly read record
// is never used.
std::optional<FileRecord::Record> FileRecord::_decodeData(const std::string& text) {
    std::string why;
    std::optional<Json> j = plat::tryParseJson(text, {kMaxRecordDepth, kMaxRecordBytes}, why);
    if (!j) {
        Log::error("FileRecord._decodeData " + why);
        return std::nullopt;
    }
    if (!j->is_object()) {
        Log::error(
            ::fmt::format("FileRecord._decodeData the record is a JSON {}, not an object", j->type_name()));
        return std::nullopt;
    }
    Record out;
    out.reserve(j->size());
    for (const auto& [k, v] : j->items()) {
        if (!v.is_string()) {
            Log::error(::fmt::format("FileRecord._decodeData member \"{}\" is a {}, not a string",
                                     clip(k, 256), v.type_name()));
            return std::nullopt;
        }
        out.insert_or_assign(k, v.get<std::string>());
    }
    return out;
}

// Side files are deleted first, while the old record still holds their list. The age is inserted
// first because bumpAge looks for it at the front.
void FileRecord::resetRecord() {
    deletFileData();
    Record fresh;
    fresh.insert_or_assign(RECORD_AGE_KEY, "0");
    fresh.insert_or_assign(RECORD_VERSION_KEY, RECORD_VERSION);
    fresh.insert_or_assign(RECORD_FILES_KEY, "");
    record = std::move(fresh);
    markFlush();
    isNewRecord = true;
}

// Returns a copy; an unread record and a missing key both give nullopt.
std::optional<std::string> FileRecord::getData(const std::string& key) {
    if (!record) return std::nullopt;
    if (const std::string* v = record->get(key)) return *v;
    return std::nullopt;
}

void FileRecord::setData(const std::string& key, const std::string& value) {
    if (!record) {
        Log::error("FileRecord.setData before the record was read: " + key);
        return;
    }
    // Written in place: an existing text keeps its buffer.
    if (std::string* v = record->get(std::string_view(key)))
        v->assign(value);
    else
        record->insert_or_assign(key, value);
    bumpAge();
}

// Avoids copying a text under an existing key: the caller's string receives the old text in
// exchange. A new key has no old text to give back.
void FileRecord::swapData(const std::string& key, std::string& value) {
    if (!record) {
        Log::error("FileRecord.setData before the record was read: " + key);
        return;
    }
    if (std::string* v = record->get(std::string_view(key)))
        v->swap(value);
    else
        record->insert_or_assign(key, value);
    bumpAge();
}

// Counts changes to the record. A normal count grows in place; a missing or odd one is parsed and
// rewritten, so "007" becomes "8" and "abc" becomes "1". At INT64_MAX it stays put instead of
// overflowing.
void FileRecord::bumpAge() {
    constexpr std::string_view kAge = RECORD_AGE_KEY;
    // A record starts with its age, so the first entry is tried before the index.
    std::string* text =
        !record->empty() && record->begin()->first == kAge ? &record->begin()->second : record->get(kAge);
    if (text && countUp(*text)) return markFlush();
    const int64_t age = parseAge(text);
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, age < INT64_MAX ? age + 1 : age);
    if (text)
        text->assign(buf, end);
    else
        record->insert_or_assign(RECORD_AGE_KEY, std::string(buf, end));
    markFlush();
}

void FileRecord::markFlush() {
    bNeedFlush = true;
}

// Writes at once, whatever the dirty flag and writeEnable say; false means no record or a failed
// write.
bool FileRecord::flush() {
    if (!record) return false;
    return _writeRecord();
}

// Callers check that the record exists before this dereferences it. The static buffer is shared,
// so two writes must not overlap.
bool FileRecord::_writeRecord() {
    // One text buffer for every write: a record of the same size is encoded without allocating.
    static std::string text;
    encodeInto(*record, text);
    if (!store().writeFile(RECORD_DATA_FILE, text)) {
        // Kept marked: the next flush tries again.
        Log::warn("FileRecord._writeRecord: the record was not written; retrying at the next flush");
        bNeedFlush = true;
        return false;
    }
    bNeedFlush = false;
    return true;
}

void FileRecord::_onTimerSpan() {
    if (writeEnable && bNeedFlush && record) _writeRecord();
}

void FileRecord::flushIfDirty() {
    if (writeEnable && bNeedFlush && record) _writeRecord();
}

// Leaves the list itself in the record; both callers replace it afterwards.
void FileRecord::deletFileData() {
    if (!record) return;
    const std::string* files = record->get(RECORD_FILES_KEY);
    if (!files || files->empty()) return;
    for (const std::string& name : splitFiles(*files))
        if (acceptSideFile(name, "deletFileData")) store().deleteFile(name);
}

// With clear false the other entries stay in memory. The side files go first, since clearing would
// lose their list.
void FileRecord::deletAllData(bool clear) {
    if (!record) {
        store().deleteFile(RECORD_DATA_FILE.empty() ? std::string("record_game583") : RECORD_DATA_FILE);
        return;
    }
    deletFileData();
    if (clear) {
        record->clear();
        record->insert_or_assign(RECORD_AGE_KEY, "0");
    }
    // The longer text no longer equals RECORD_VERSION, so if this record is written later, the
    // next _readRecord rejects it and starts fresh.
    record->insert_or_assign(RECORD_VERSION_KEY, std::string(RECORD_VERSION) + std::to_string(123698745));
    record->insert_or_assign(RECORD_FILES_KEY, "");
    store().deleteFile(RECORD_DATA_FILE);
}

// The side file is written immediately, but its name reaches disk only with the next record write.
// Adding "b" to "a" lists "a;b"; a name already listed is not added twice.
void FileRecord::setDataToFile(const std::string& file, const std::string& value) {
    if (!acceptSideFile(file, "setDataToFile")) return;
    if (record) {
        const std::string* files = record->get(RECORD_FILES_KEY);
        const std::string list = files ? *files : std::string();
        bool listed = false;
        for (const std::string& name : splitFiles(list))
            if (name == file) listed = true;
        if (!listed) {
            record->insert_or_assign(RECORD_FILES_KEY, list.empty() ? file : list + ";" + file);
            markFlush();
        }
    }
    store().writeFile(file, value);
}

void FileRecord::getDataFromFile(const std::string& file, std::function<void(const std::string&)> callback) {
    if (!acceptSideFile(file, "getDataFromFile")) {
        // A rejected name still answers, with an empty text, so the caller is not left waiting.
        if (callback) callback("");
        return;
    }
    store().readFile(file, std::move(callback));
}

// Clears memory only: files stay as they are and unwritten changes are dropped. init must run
// again before data can be set.
void FileRecord::reset() {
    RECORD_DATA_FILE.clear();
    RECORD_PATH_ROOT.clear();
    record.reset();
    bNeedFlush = false;
    writeEnable = true;
    isNewRecord = false;
    compressEnable = false;
    gGuardMade = false;
    gFlushTimer.reset();
}

// Writes on entering the pause, without waiting for the next timer tick; resuming writes nothing.
void FileRecordGuard::onAppPause(bool paused) {
    if (paused) FileRecord::flushIfDirty();
}

void FileRecordGuard::onAppFocus(bool focused) {
    if (!focused) FileRecord::flushIfDirty();
}

void FileRecordGuard::onAppQuit() {
    FileRecord::flushIfDirty();
}

// Works without a running engine by falling back to the default data directory.
std::string FileToolBase::getRecordPathRoot() {
    plat::Engine* e = plat::Engine::current();
    return plat::FileSys::toUtf8(e ? e->files().dataDir() : plat::FileSys::defaultDataDir());
}

bool FileToolBase::writeAllText(const std::string& file, const std::string& data) {
    return plat::FileSys::writeAllText(plat::FileSys::fromUtf8(file), data);
}

// A failed read gives an empty text, which callers cannot tell from an empty file.
std::string FileToolBase::readAllText(const std::string& file) {
    return plat::FileSys::readAllText(plat::FileSys::fromUtf8(file)).value_or(std::string());
}

bool FileToolBase::deleteFile(const std::string& file) {
    return plat::FileSys::remove(plat::FileSys::fromUtf8(file));
}

bool FileToolBase::existsDir(const std::string& path) {
    return plat::FileSys::directoryExists(plat::FileSys::fromUtf8(path));
}

bool FileToolBase::createDir(const std::string& path) {
    return plat::FileSys::createDirectories(plat::FileSys::fromUtf8(path));
}
