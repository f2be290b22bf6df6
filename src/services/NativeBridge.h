// The binding of the in-engine SDK runtime: requests become calls of the runtime's manager and
// game files go through the runtime's storage (its game-file folder "game/" in the data folder).
// The runtime answers through the response callback only, so no engine message entry is taken.
#pragma once

#include <string>

#include "services/KVSdkMiddleware.h"

namespace KVSDK::Reflecter {

class NativeBridge : public KVSDKBridge {
  public:
    void initSDK(BoolCallback callback, TextCallback resCallback) override;
    void request(const std::string& cmd, TextCallback callback) override;
    // "" for a missing file.
    void readFile(const std::string& file, TextCallback callback) override;
    bool writeFile(const std::string& file, const std::string& data) override;
    bool deleteFile(const std::string& file) override;
    std::string_view hostEntry() const override { return ""; }
};

} // namespace KVSDK::Reflecter
