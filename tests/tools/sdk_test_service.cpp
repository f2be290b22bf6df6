// The runtime's loopback services as a process, for end-to-end runs:
//   sdk_test_service [--answers FILE] [--log FILE] [--lifetime SECONDS]
// Prints its port on the first line of stdout, answers from the JSON file (path -> answers, as
// SdkTestService::loadAnswers reads them), writes every request as one JSON line to the log
// (stderr when none is given; a statistics upload with its batch read back as items), and ends after its
// lifetime (at most 120 s) or on SIGTERM/SIGINT.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "support/sdk/SdkTestService.h"

namespace {

constexpr double kMaxLifetime = 120.0;
std::atomic<bool> gStop{false};

void onSignal(int) {
    gStop = true;
}

int usage(const std::string& why) {
    std::cerr << "sdk_test_service: " << why << "\n"
              << "usage: sdk_test_service [--answers FILE] [--log FILE] [--lifetime SECONDS]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string answersPath, logPath;
    double lifetime = kMaxLifetime;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return usage("missing value after " + arg);
        std::string value = argv[++i];
        if (arg == "--answers") {
            answersPath = value;
        } else if (arg == "--log") {
            logPath = value;
        } else if (arg == "--lifetime") {
            char* end = nullptr;
            lifetime = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(lifetime > 0))
                return usage("bad lifetime " + value);
            if (lifetime > kMaxLifetime) lifetime = kMaxLifetime;
        } else {
            return usage("unknown option " + arg);
        }
    }

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    // The server's own watchdog ends it a little after the loop below, should the loop not.
    nwtest::SdkTestService service(lifetime + 1.0);
    if (!service.running()) {
        std::cerr << "sdk_test_service: no free port\n";
        return 1;
    }
    if (!answersPath.empty()) {
        std::ifstream in(answersPath, std::ios::binary);
        if (!in) return usage("cannot read " + answersPath);
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        std::optional<plat::Json> description = plat::readOutsideJson(text.str(), why);
        if (!description || !service.loadAnswers(*description, why)) return usage(answersPath + ": " + why);
    }

    std::ofstream logFile;
    if (!logPath.empty()) {
        logFile.open(logPath, std::ios::binary | std::ios::trunc);
        if (!logFile) return usage("cannot write " + logPath);
    }
    std::ostream& log = logPath.empty() ? std::cerr : logFile;
    std::mutex logMutex;
    service.server().onRequest([&](const plat::test::RecordedHttpRequest& r) {
        std::lock_guard<std::mutex> lock(logMutex);
        log << plat::dumpJson(nwtest::SdkTestService::toJson(r)) << "\n";
        log.flush();
    });

    std::cout << service.port() << std::endl;

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(lifetime);
    while (!gStop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    service.server().onRequest({});
    return 0;
}
