// Boot time: the real game boots to its main menu once headless, where time is virtual and adds up
// only the waits the start-up steps impose, and once in a real window, where it is wall-clock time.
// The ratio wall / virtual is what loading work adds to those waits; the target is at most 1.2.
// The window run needs a display: run under xvfb-run -a -s "-screen 0 2560x1440x24".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchTempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMenuLine = "main menu opened at ";
constexpr double kTimeoutSeconds = 30.0;
constexpr double kTargetRatio = 1.2;

struct BootResult {
    bool ok = false;
    std::string error;
    double wallSeconds = 0;   // from spawning the process to reading the menu line
    double engineSeconds = 0; // the game's own time at the menu's opening
    long frame = 0;
};

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Waits up to `seconds` for the child to exit; kills it when it does not.
void reap(pid_t pid, double seconds) {
    Clock::time_point t0 = Clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (secondsSince(t0) > seconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        usleep(10000);
    }
}

// Parses "main menu opened at T s (frame N)" out of a log line.
bool parseMenuLine(const std::string& line, BootResult& r) {
    size_t at = line.find(kMenuLine);
    if (at == std::string::npos) return false;
    return std::sscanf(line.c_str() + at + std::char_traits<char>::length(kMenuLine),
                       "%lf s (frame %ld)", &r.engineSeconds, &r.frame) == 2;
}

// Boots the game with `flags` on a fresh data folder, reading its log from a pipe until the menu
// line arrives, then ends it with SIGTERM (the app stops cleanly on it).
BootResult boot(const std::vector<std::string>& flags) {
    BootResult r;
    // A fresh data folder per boot, removed again once the game has ended.
    nwbench::TempDir data("nightwave-boot-bench");
    if (data.path.empty()) {
        r.error = "cannot create a temporary data folder";
        return r;
    }
    std::vector<std::string> args = {NW_GAME_EXE};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"--data-dir", data.path.string()});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        r.error = "pipe failed";
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    pid_t pid = 0;
    Clock::time_point t0 = Clock::now();
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        r.error = std::string("cannot start ") + NW_GAME_EXE;
        return r;
    }

    std::string pending;
    std::deque<std::string> tail; // the last lines, for the error message
    bool eof = false;
    while (!r.ok && !eof) {
        double left = kTimeoutSeconds - secondsSince(t0);
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) {
            eof = true;
            break;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t nl; !r.ok && (nl = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (parseMenuLine(line, r)) {
                r.wallSeconds = secondsSince(t0);
                r.ok = true;
            }
            tail.push_back(std::move(line));
            if (tail.size() > 8) tail.pop_front();
        }
    }
    if (!r.ok) {
        r.error = eof ? "the game exited before the main menu" : "no main menu within 30 s";
        for (const std::string& l : tail)
            r.error += " | " + l;
    }
    kill(pid, SIGTERM);
    close(fds[0]);
    reap(pid, 5.0);
    return r;
}

const std::vector<std::string> kBootFlags = {"--seed",   "7",         "--no-audio", "--window",
                                             "1024x576", "--seconds", "60"};

void BM_BootWindowAgainstHeadless(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError(
            "no display ($DISPLAY is unset): run under xvfb-run -a -s \"-screen 0 2560x1440x24\"");
        return;
    }
    std::vector<std::string> headless = kBootFlags;
    headless.push_back("--headless");
    double wall = 0, virt = 0, engine = 0, extraFrames = 0;
    bool windowFirst = false;
    for (auto _ : state) {
        // Alternate which boot goes first, so neither always meets a cold file cache.
        BootResult h, w;
        if (windowFirst) w = boot(kBootFlags);
        h = boot(headless);
        if (!windowFirst) w = boot(kBootFlags);
        windowFirst = !windowFirst;
        if (!h.ok) {
            state.SkipWithError(("headless boot: " + h.error).c_str());
            return;
        }
        if (!w.ok) {
            state.SkipWithError(("window boot: " + w.error).c_str());
            return;
        }
        state.SetIterationTime(w.wallSeconds);
        wall += w.wallSeconds;
        virt += h.engineSeconds;
        engine += w.engineSeconds;
        extraFrames += static_cast<double>(w.frame - h.frame);
    }
    const double n = static_cast<double>(state.iterations());
    const double ratio = virt > 0 ? wall / virt : 0;
    state.counters["wall_s"] = wall / n;
    state.counters["virtual_s"] = virt / n;
    // The window run's own clock at the menu's opening; wall_s minus this is the time before the first
    // frame (process start, engine and window creation).
    state.counters["window_engine_s"] = engine / n;
    // Frames the window run needed beyond the headless one: a wait overshoots by a frame whenever
    // the measured frames add up to a hair less than it.
    state.counters["extra_frames"] = extraFrames / n;
    nwbench::reportRatio(state, ratio, kTargetRatio);
}
BENCHMARK(BM_BootWindowAgainstHeadless)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
