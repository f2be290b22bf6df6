/*
 * Builds the engine that a test runs against and replaces it on demand. The constructor fills in
 * config and makes a first engine from it, so a derived constructor that changes config has to
 * call resetEngine() again for the change to count. References taken from the old engine, such as
 * its clock or services, end with it.
 */
#include "EngineFixture.h"

#include "platform/app/Registration.h"
#include "platform/net/HttpService.h"

#include <atomic>
#include <random>

#include <unistd.h>

namespace nwtest {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    std::random_device rd;
    for (;;) {
        auto p = base / ("nightwave-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                         "-" + std::to_string(rd() % 100000));
        // create_directories returns false when the folder already exists, so a leftover with the
        // same name is passed over and the next counter value tried.
        if (std::filesystem::create_directories(p)) {
            path_ = p;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

EngineFixture::EngineFixture() {
    config.headless = true;
    config.seed = 12345;
    config.dataDir = dataDir.str();
    config.noAudio = true;
    // Tests read loose files unless they pack bundles of their own.
    config.assetMode = plat::AssetMode::Loose;
    resetEngine();
}

EngineFixture::~EngineFixture() {
    engine_.reset();
}

void EngineFixture::TearDown() {
    engine_.reset();
}

void EngineFixture::resetEngine() {
    // The old engine is destroyed first, so two never live side by side over the same data folder.
    engine_.reset();
    plat::registerEngineComponents();
    engine_ = std::make_unique<plat::Engine>(config);
    // 2026-01-05 09:00:00 local, a Monday, zone UTC+8.
    auto fake = std::make_unique<plat::FakeClock>(plat::kUnixEpochTicks +
                                                      int64_t{1767574800} * plat::kTicksPerSecond +
                                                      int64_t{8 * 3600} * plat::kTicksPerSecond,
                                                  8 * 3600);
    // The engine owns the clock after the move; clock_ only borrows it and is renewed on each
    // reset.
    clock_ = fake.get();
    engine_->setClock(std::move(fake));
    http->setUnmatchedHandler(
        [](const plat::HttpRequestInfo& r) { ADD_FAILURE() << "HTTP request without a route: " << r.url; });
    engine_->service<plat::HttpService>().useTransport(http);
}

void EngineFixture::step(int n) {
    for (int i = 0; i < n; ++i)
        engine_->frame(kDt);
}

} // namespace nwtest
