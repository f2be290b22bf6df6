/*
 * Stores record texts as files in the engine's data folder unless another store has been
 * installed. Each operation of the built-in store first turns the file name into a full path, and
 * gives up when the name is refused or no engine is running. One owning pointer decides which
 * store current() returns.
 */
#include "core/RecordFiles.h"

#include <optional>

#include "platform/core/Engine.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"

using plat::FileSys;
using plat::Log;

namespace {

// Plain files under ".rd/" of the running engine's data folder.
class DataFolderFiles : public IRecordFiles {
  public:
    void readFile(const std::string& file, std::function<void(const std::string&)> callback) override {
        std::string text;
        if (auto p = path(file, "readFile"); p && FileSys::fileExists(*p)) {
            if (auto t = FileSys::readAllText(*p))
                text = std::move(*t);
            else
                Log::warn("RecordFiles.readFile: cannot read {}", FileSys::toUtf8(*p));
        }
        // Runs on the failure paths too, with an empty text, so a caller that waits for the answer
        // gets one.
        if (callback) callback(text);
    }
    bool writeFile(const std::string& file, const std::string& data) override {
        auto p = path(file, "writeFile");
        if (!p) return false;
        if (FileSys::writeAllText(*p, data)) return true;
        Log::warn("RecordFiles.writeFile: cannot write {}", FileSys::toUtf8(*p));
        return false;
    }
    bool deleteFile(const std::string& file) override {
        auto p = path(file, "deleteFile");
        if (!p) return false;
        // A file that is already gone counts as deleted; a folder of that name is left alone and
        // reported as a failure.
        if (!FileSys::exists(*p)) return true;
        if (FileSys::directoryExists(*p)) {
            Log::warn("RecordFiles.deleteFile: {} is a folder", FileSys::toUtf8(*p));
            return false;
        }
        return FileSys::remove(*p);
    }

  private:
    // op is only used in the log text. The engine is looked up on each call, so no path outlives
    // the engine it came from.
    static std::optional<FileSys::Path> path(const std::string& file, const char* op) {
        if (!FileSys::isPlainFileName(file)) {
            Log::error("RecordFiles.{}: refused file name \"{}\"", op, file);
            return std::nullopt;
        }
        plat::Engine* e = plat::Engine::current();
        if (!e) {
            Log::error("RecordFiles.{}: no engine for {}", op, file);
            return std::nullopt;
        }
        return e->files().dataDir() / RecordFiles::kFolder / FileSys::fromUtf8(file);
    }
};

std::unique_ptr<IRecordFiles>& installed() {
    static std::unique_ptr<IRecordFiles> files;
    return files;
}

} // namespace

IRecordFiles& RecordFiles::current() {
    static DataFolderFiles dataFolder;
    if (IRecordFiles* f = installed().get()) return *f;
    return dataFolder;
}

// Replacing the store destroys the previous installed one, so a reference from current() must not
// be kept across this call.
void RecordFiles::install(std::unique_ptr<IRecordFiles> files) {
    installed() = std::move(files);
}
