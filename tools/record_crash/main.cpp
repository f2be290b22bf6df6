// Crash test of the save record: a child process saves the record in a loop and is killed with
// SIGKILL at a random moment, many times over; after every kill the record must parse and hold a
// whole state (the one before or after the interrupted write, never a mix).
//
//   record_crash [--runs N] [--seed S] [--dir DIR] [--runtime]   parent: runs the test, exit 0 when it holds
//   record_crash --child DIR [--runtime]                         a child alone: saves until killed
// With --runtime the record goes through the in-engine SDK runtime's storage ("game/").
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/FileRecord.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"
#include "services/KVSdkMiddleware.h"
#include "services/NativeBridge.h"
#include "services/RecordFilesHook.h"

namespace {

namespace fs = std::filesystem;

// Whether the record goes through the SDK runtime's storage.
bool gRuntime = false;

// The payload that belongs to a generation: its length and bytes both depend on it.
std::string payloadFor(int64_t gen) {
    std::string s(1500 + static_cast<size_t>(gen % 7) * 700, 'a');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>('a' + (gen * 31 + static_cast<int64_t>(i)) % 26);
    return s;
}

int runChild(const std::string& dir) {
    plat::Log::setLevel(plat::LogLevel::Error);
    plat::EngineConfig config;
    config.headless = true;
    config.noAudio = true;
    config.dataDir = dir;
    plat::Engine engine(config);
    if (gRuntime) KVSDK::KVSdkMiddleware::bind(std::make_unique<KVSDK::Reflecter::NativeBridge>());
    KVSDK::installRecordFiles();
    FileRecord::init([](bool) {});
    int64_t gen = 0;
    if (auto g = FileRecord::getData("gen")) gen = std::strtoll(g->c_str(), nullptr, 10);
    if (::write(1, "ready\n", 6) != 6) return 3;
    for (;;) {
        ++gen;
        FileRecord::setData("gen", std::to_string(gen));
        FileRecord::setData("payload", payloadFor(gen));
        FileRecord::flush();
    }
}

// Waits for the child's "ready" line; false on time-out or end of output.
bool waitReady(int fd) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, static_cast<size_t>(n));
    }
    return got.rfind("ready", 0) == 0;
}

// Checks the record after a kill; updates lastGen. Returns an error text, empty when it holds.
std::string check(const fs::path& dir, int64_t& lastGen) {
    const fs::path file = dir / (gRuntime ? "game" : ".rd") / "record_game583";
    auto text = plat::FileSys::readAllText(file);
    if (!text) return lastGen == 0 ? std::string() : "the record is gone";
    auto j = plat::tryParseJson(*text, {64, 16u << 20});
    if (!j || !j->is_object()) return "the record does not parse";
    for (const auto& [k, v] : j->items())
        if (!v.is_string()) return "member " + k + " is not a string";
    if (j->value("__version__", "") != "1") return "wrong version";
    if (!j->contains("gen")) return lastGen == 0 ? std::string() : "no generation";
    const int64_t gen = std::strtoll((*j)["gen"].get<std::string>().c_str(), nullptr, 10);
    if (gen < lastGen)
        return "the generation went back from " + std::to_string(lastGen) + " to " + std::to_string(gen);
    if (j->value("payload", "") != payloadFor(gen))
        return "the payload does not belong to generation " + std::to_string(gen);
    lastGen = gen;
    return {};
}

int runParent(int runs, uint64_t seed, fs::path dir) {
    const bool ownDir = dir.empty();
    if (ownDir) dir = fs::temp_directory_path() / ("nightwave-record-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 25000);
    int64_t lastGen = 0;
    int advanced = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int run = 0; run < runs; ++run) {
        int out[2];
        if (::pipe(out) != 0) return 2;
        // The parent holds no engine and no threads, so a plain fork gives a clean child.
        const pid_t pid = ::fork();
        if (pid < 0) {
            std::fprintf(stderr, "record_crash: cannot start the child\n");
            return 2;
        }
        if (pid == 0) {
            ::close(out[0]);
            ::dup2(out[1], 1);
            ::close(out[1]);
            ::_exit(runChild(dir.string()));
        }
        ::close(out[1]);
        const bool ready = waitReady(out[0]);
        if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out[0]);
        if (!ready) {
            std::fprintf(stderr, "record_crash: run %d: the child did not start\n", run);
            return 1;
        }
        const int64_t before = lastGen;
        if (std::string err = check(dir, lastGen); !err.empty()) {
            std::fprintf(stderr, "record_crash: run %d: %s\n", run, err.c_str());
            return 1;
        }
        advanced += lastGen > before;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf(
        "record_crash: %d kills in %.1f s; the record held a whole state every time; %d runs advanced it "
        "(last generation %lld)\n",
        runs, secs, advanced, static_cast<long long>(lastGen));
    if (ownDir) fs::remove_all(dir);
    if (advanced == 0) {
        std::fprintf(stderr, "record_crash: no run got a write through; the test proved nothing\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 200;
    uint64_t seed = 407;
    std::string dir;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--runtime") gRuntime = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--child" && i + 1 < argc) return runChild(argv[i + 1]);
        if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--runtime")
            continue;
        else {
            std::fprintf(stderr, "usage: record_crash [--runs N] [--seed S] [--dir DIR] [--runtime] | --child DIR [--runtime]\n");
            return 2;
        }
    }
    return runParent(runs, seed, dir);
}
