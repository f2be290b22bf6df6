// A bound SDK bridge for tests: keeps every request text, serves files through the real Android
// bridge, and can be told to fail writes.
#pragma once

#include <string>
#include <vector>

#include "services/AndroidBridge.h"
#include "services/KVSdkMiddleware.h"

namespace sdktest {

class RecordingBridge : public KVSDK::KVSDKBridge {
  public:
    struct State {
        std::vector<std::string> requests;
        std::vector<std::string> writes; // file names, in order
        bool failWrites = false;
    };
    explicit RecordingBridge(State& state) : state_(state) {}

    // Binds a new one to the middleware; the state outlives it.
    static State& bind() {
        static State s;
        s = State{};
        KVSDK::KVSdkMiddleware::bind(std::make_unique<RecordingBridge>(s));
        return s;
    }

    void initSDK(KVSDK::BoolCallback callback, KVSDK::TextCallback) override {
        if (callback) callback(true);
    }
    void request(const std::string& cmd, KVSDK::TextCallback) override { state_.requests.push_back(cmd); }
    void readFile(const std::string& file, KVSDK::TextCallback callback) override {
        files_.readFile(file, std::move(callback));
    }
    bool writeFile(const std::string& file, const std::string& data) override {
        state_.writes.push_back(file);
        if (state_.failWrites) return false;
        return files_.writeFile(file, data);
    }
    bool deleteFile(const std::string& file) override { return files_.deleteFile(file); }
    std::string_view hostEntry() const override { return "android2ostrel"; }

  private:
    State& state_;
    KVSDK::Reflecter::AndroidBridge files_;
};

} // namespace sdktest
