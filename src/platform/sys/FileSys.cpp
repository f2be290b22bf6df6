/*
 * Reads return the whole content or nullopt, and both write calls meet in atomicWrite, which fills
 * a temporary sibling and renames it over the target once it is synced and closed. Queries pass an
 * error_code, so a failed one reads as false instead of throwing. Removal and folder creation are
 * judged by the state of the path afterwards, not by what the call reported.
 */
#include "platform/sys/FileSys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/sys/Log.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// Together with the process id this keeps temporary names apart when several threads or processes
// write the same file.
std::atomic<uint64_t> tempCounter{0};

// One write may take only part of the data: if 4 of 10 bytes go out, the next round starts at byte
// 4 with 6 left. Size 0 succeeds without a write, leaving an empty file.
bool writeFully(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same range is
            // tried again.
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable. Failure is ignored, since the new file is already in place by
// then.
void syncFolder(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool atomicWrite(const fs::path& file, const uint8_t* data, std::size_t size) {
    const fs::path dir = file.parent_path();
    if (!dir.empty() && !FileSys::createDirectories(dir)) {
        Log::debug("write {}: cannot create the folder", FileSys::toUtf8(file));
        return false;
    }
    // A hidden sibling, so that a crash mid-write leaves nothing that looks like a save.
    const fs::path temp =
        file.parent_path() / ("." + FileSys::toUtf8(file.filename()) + ".tmp" + std::to_string(::getpid()) +
                              "_" + std::to_string(tempCounter++));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::debug("write {}: {}", FileSys::toUtf8(file), std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    bool ok = writeFully(fd, data, size) && ::fsync(fd) == 0;
    // Saved at once because close() may overwrite errno; a close error counts only when nothing
    // failed earlier.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        Log::debug("write {}: {}", FileSys::toUtf8(file), std::strerror(err));
        return false;
    }
    syncFolder(dir);
    return true;
}

} // namespace

FileSys::Path FileSys::defaultDataDir() {
    // A variable that is set but empty is treated like an unset one.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return Path(xdg) / "nightwave";
    const char* home = std::getenv("HOME");
    if (home && *home) return Path(home) / ".local" / "share" / "nightwave";
    return Path("nightwave-data");
}

std::optional<std::string> FileSys::readAllText(const Path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators copy raw bytes, so whitespace and NULs are kept.
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

std::optional<std::vector<uint8_t>> FileSys::readAllBytes(const Path& file) {
    auto text = readAllText(file);
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

bool FileSys::writeAllText(const Path& file, std::string_view text) {
    return atomicWrite(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool FileSys::writeAllBytes(const Path& file, std::span<const uint8_t> bytes) {
    return atomicWrite(file, bytes.data(), bytes.size());
}

bool FileSys::exists(const Path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool FileSys::fileExists(const Path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool FileSys::directoryExists(const Path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool FileSys::isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

bool FileSys::remove(const Path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    // A path that was already missing therefore counts as success.
    return !exists(p);
}

bool FileSys::removeAll(const Path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
    return !exists(p);
}

bool FileSys::createDirectories(const Path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories returns false for a folder that already exists, so its result can't tell
    // success from failure.
    return directoryExists(dir);
}

std::vector<std::string> FileSys::list(const Path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // An error while stepping ends the loop, and the names gathered so far are still returned.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(toUtf8(it->path().filename()));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace plat
