// Small helpers of the asset and network tests: a temporary folder, captured warnings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/AssetDecoders.h"
#include "platform/assets/AssetRequest.h"
#include "platform/assets/AssetStore.h"
#include "platform/sys/Log.h"
#include "support/EngineFixture.h"

namespace plat::test {

// The shared temporary folder with a join operator.
class TempDir : public nwtest::TempDir {
  public:
    std::filesystem::path operator/(const std::string& rel) const { return path() / rel; }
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

inline Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// What the code under test logs, for the life of the object.
class LogCheck {
  public:
    bool has(LogLevel level, const std::string& part) const {
        for (const auto& l : capture.lines())
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    LogCapture capture;
};

// Every asset test starts from an empty queue, no store source and only the built-in decoders;
// decoders that others registered are put back after the test.
class AssetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int k = 0; k < kAssetKindCount; ++k)
            saved_[k] = AssetDecoders::get(static_cast<AssetKind>(k));
        AssetDecoders::reset();
        AssetQueue::reset();
        AssetStore::reset();
    }
    void TearDown() override {
        AssetQueue::reset();
        AssetStore::reset();
        for (int k = 0; k < kAssetKindCount; ++k)
            AssetDecoders::set(static_cast<AssetKind>(k), saved_[k]);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i)
            AssetQueue::poll();
    }
    AssetDecoders::Decoder saved_[kAssetKindCount];
    TempDir tmp;
    LogCheck log;
};

} // namespace plat::test
