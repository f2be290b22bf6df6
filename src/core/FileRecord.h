// The save record: every module's lasting state as one dictionary of string keys to string
// values, read once at start-up and written back as one JSON text whenever it has changed, at
// most every 3 s ("record_game583"), through the record files that RecordFiles holds: the SDK
// middleware's file calls once the services layer has installed them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/data/OrderedMap.h"
#include "platform/scene/Component.h"

class FileRecord {
  public:
    using Record = plat::OrderedMap<std::string, std::string>;

    static constexpr const char* RECORD_VERSION_KEY = "__version__";
    static constexpr const char* RECORD_AGE_KEY = "__age__";
    static constexpr const char* RECORD_FILES_KEY = "__files__";
    static constexpr const char* RECORD_VERSION = "1";
    // Beside a rejected record, the copy kept before the reset.
    static constexpr const char* kBadSuffix = ".bad";
    static constexpr float kFlushInterval = 3.0f;
    // A record text larger than this is treated as damaged.
    static constexpr std::size_t kMaxRecordBytes = 4u << 20;
    static constexpr std::size_t kMaxRecordDepth = 64;

    static inline std::string RECORD_DATA_FILE;
    static inline std::string RECORD_PATH_ROOT;
    // Null until init has read the file.
    static inline std::optional<Record> record;
    static inline bool bNeedFlush = false;
    static inline bool writeEnable = true;
    static inline bool isNewRecord = false;
    static inline bool compressEnable = false; // reserved; never compressed

    // Reads the record (callback(true) when done) and starts the 3 s flush check.
    static void init(std::function<void(bool)> callback);

    // Null when the key is absent.
    static std::optional<std::string> getData(const std::string& key);
    static void setData(const std::string& key, const std::string& value);
    // setData for a caller's scratch buffer: the text moves into the record without a copy and
    // `value` comes back holding the key's previous text (its buffer, for the next encoding).
    static void swapData(const std::string& key, std::string& value);
    static void markFlush();
    // Writes now; true when written. A failed write keeps the record marked.
    static bool flush();

    static void setDataToFile(const std::string& file, const std::string& value);
    static void getDataFromFile(const std::string& file, std::function<void(const std::string&)> callback);
    static void deletAllData(bool clear);

    // Flushes a read and changed record (application pause, focus loss, quit).
    static void flushIfDirty();

    static std::string _encodeData(const Record& data);
    // _encodeData into `out`, whose buffer is reused.
    static void encodeInto(const Record& data, std::string& out);
    // Null (logged) when the text is not a JSON object of strings within the limits.
    static std::optional<Record> _decodeData(const std::string& text);

    // Back to the state before init (a new engine starts fresh).
    static void reset();

  private:
    static void _readRecord(const std::function<void(bool)>& callback);
    static bool _writeRecord();
    static void resetRecord();
    static void deletFileData();
    static void _onTimerSpan();
    // One more change: "__age__" counts up and the record is marked for the next flush.
    static void bumpAge();
    static void keepBadCopy(const std::string& text);
};

// Flushes the record when the application pauses, loses focus or quits.
class FileRecordGuard : public plat::Component {
  public:
    void onAppPause(bool paused) override;
    void onAppFocus(bool focused) override;
    void onAppQuit() override;
};

// A small file-access interface over the platform's file system (the record does not use it).
class IFileTool {
  public:
    virtual ~IFileTool() = default;
    virtual std::string getRecordPathRoot() = 0;
    virtual bool writeAllText(const std::string& file, const std::string& data) = 0;
    virtual std::string readAllText(const std::string& file) = 0;
    virtual bool deleteFile(const std::string& file) = 0;
    virtual bool existsDir(const std::string& path) = 0;
    virtual bool createDir(const std::string& path) = 0;
};

class FileToolBase : public IFileTool {
  public:
    std::string getRecordPathRoot() override;
    bool writeAllText(const std::string& file, const std::string& data) override;
    std::string readAllText(const std::string& file) override;
    bool deleteFile(const std::string& file) override;
    bool existsDir(const std::string& path) override;
    bool createDir(const std::string& path) override;
};
