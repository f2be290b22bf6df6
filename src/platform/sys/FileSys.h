// Files and folders: the persistent data folder and plain file operations. Failures return
// false or nullopt (and are logged at debug level); nothing throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class FileSys {
  public:
    using Path = std::filesystem::path;

    // $XDG_DATA_HOME/nightwave, else ~/.local/share/nightwave (./nightwave-data without a home).
    static Path defaultDataDir();

    FileSys() : FileSys(defaultDataDir()) {}
    explicit FileSys(Path dataDir) : dataDir_(std::move(dataDir)) {}

    // The persistent data folder (created on demand by writes, not here).
    const Path& dataDir() const { return dataDir_; }
    void setDataDir(Path dir) { dataDir_ = std::move(dir); }
    // dataDir / relative.
    Path dataPath(std::string_view relative) const { return dataDir_ / fromUtf8(relative); }

    // nullopt when the file is missing or unreadable.
    static std::optional<std::string> readAllText(const Path& file);
    static std::optional<std::vector<uint8_t>> readAllBytes(const Path& file);

    // Atomic: a temporary file in the same folder, fsync, rename over the target, fsync of the
    // folder. Creates missing folders. On failure returns false and the old file is untouched.
    static bool writeAllText(const Path& file, std::string_view text);
    static bool writeAllBytes(const Path& file, std::span<const uint8_t> bytes);

    static bool exists(const Path& p);
    static bool fileExists(const Path& p);
    static bool directoryExists(const Path& p);
    // Removes a file (or an empty folder); true when it is gone afterwards.
    static bool remove(const Path& p);
    // Removes a folder with its contents; true when it is gone afterwards.
    static bool removeAll(const Path& p);
    static bool createDirectories(const Path& dir);
    // Names of the entries of a folder, sorted; empty when it is missing.
    static std::vector<std::string> list(const Path& dir);

    // A name that stays inside the folder it is joined to: non-empty, no "/", "\\", ":" or NUL,
    // and not "." or "..".
    static bool isPlainFileName(std::string_view name);

    // A path given as UTF-8 text.
    static Path fromUtf8(std::string_view text) {
        return Path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
    }
    static std::string toUtf8(const Path& p) {
        auto s = p.u8string();
        return std::string(reinterpret_cast<const char*>(s.data()), s.size());
    }

  private:
    Path dataDir_;
};

} // namespace plat
