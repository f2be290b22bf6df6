// Small helpers of the asset and network tests: a temporary folder, captured warnings.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/assets/AssetDecoders.h"
#include "platform/assets/AssetRequest.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/Diag.h"

namespace plat::test {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("nw_assets_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string readFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Captures what the asset and network code logs for the life of the object.
class DiagCapture {
public:
    DiagCapture() {
        diag::setSink([this](diag::Level level, const std::string& text) { lines.push_back({level, text}); });
    }
    ~DiagCapture() { diag::setSink({}); }
    bool has(diag::Level level, const std::string& part) const {
        for (const auto& l : lines)
            if (l.first == level && l.second.find(part) != std::string::npos) return true;
        return false;
    }
    std::size_t count(diag::Level level) const {
        std::size_t n = 0;
        for (const auto& l : lines) n += l.first == level;
        return n;
    }
    std::vector<std::pair<diag::Level, std::string>> lines;
};

// Every asset test starts from an empty queue, the built-in decoders and no store source.
class AssetTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
    static void resetAll() {
        AssetQueue::reset();
        AssetDecoders::reset();
        AssetStore::reset();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) AssetQueue::poll();
    }
    TempDir tmp;
    DiagCapture log;
};

}  // namespace plat::test
