// Where the save record keeps its files ("record_game583" and the side files it lists). The
// services layer installs the SDK middleware's file calls at boot; until something is installed
// the record keeps them in ".rd/" of the engine's data folder itself.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class IRecordFiles {
  public:
    virtual ~IRecordFiles() = default;
    // The whole text ("" when missing) handed to callback before returning.
    virtual void readFile(const std::string& file, std::function<void(const std::string&)> callback) = 0;
    // True when the whole text is stored (atomically: the old text or the new, never a mix).
    virtual bool writeFile(const std::string& file, const std::string& data) = 0;
    // True when the file is gone afterwards.
    virtual bool deleteFile(const std::string& file) = 0;
};

class RecordFiles {
  public:
    static constexpr const char* kFolder = ".rd";

    // The installed store, or the data-folder one.
    static IRecordFiles& current();
    // Null goes back to the data-folder store.
    static void install(std::unique_ptr<IRecordFiles> files);
};
