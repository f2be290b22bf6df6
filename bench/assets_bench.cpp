// Reading assets out of a bundle (with and without zlib) against reading the loose files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchTempDir.h"
#include "platform/assets/AssetBundle.h"

namespace {

namespace fs = std::filesystem;

// The same 200 texts in three forms, loose files, a stored bundle and a zlib bundle, so the
// benchmarks read equal content.
struct Content {
    nwbench::TempDir tmp{"nightwave-assets-bench"};
    // Initialised from tmp, so it must stay declared after it.
    fs::path dir = tmp.path;
    std::vector<std::string> keys;
    plat::Bytes stored, zlib;

    Content() {
        plat::BundleWriter a, b;
        for (int i = 0; i < 200; ++i) {
            std::string text;
            // Rows grow with the id's digits: file 0 has id 0 throughout, giving 200 rows of 22
            // bytes, 4400 in all.
            for (int j = 0; j < 200; ++j)
                text += "{\"id\":" + std::to_string(i * j) + ",\"name\":\"row\"},";
            std::string key = "Assets/Game/cfg/t" + std::to_string(i) + ".json";
            // The temporary stream closes at the end of this statement, so the file is fully
            // written before it gets read.
            std::ofstream(dir / ("t" + std::to_string(i) + ".json"), std::ios::binary) << text;
            plat::Bytes bytes(text.begin(), text.end());
            a.add(key, plat::AssetKind::Text, bytes, false);
            b.add(key, plat::AssetKind::Text, bytes, true);
            keys.push_back(key);
        }
        stored = a.finish();
        zlib = b.finish();
    }
};

// Built on the first call and shared after that; callers fetch it ahead of their timed loop, so
// building it isn't measured. The temporary folder lasts until the process exits.
Content& content() {
    static Content c;
    return c;
}

// Reference: the same files read loose from disk.
void BM_LooseFiles(benchmark::State& state) {
    auto& c = content();
    for (auto _ : state) {
        std::size_t total = 0;
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(c.dir / ("t" + std::to_string(i) + ".json"), std::ios::binary);
            std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            total += s.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_LooseFiles);

// Opens the bundle anew in each iteration, so the time covers opening as well as reading every
// entry.
void readAll(benchmark::State& state, const plat::Bytes& bytes) {
    for (auto _ : state) {
        auto b = plat::AssetBundle::openFromBytes(bytes, "bench");
        std::size_t total = 0;
        for (const auto& e : b->entries())
            total += b->readBytes(e)->size();
        // Using the total keeps the compiler from dropping the reads as unused work.
        benchmark::DoNotOptimize(total);
    }
}

void BM_BundleStored(benchmark::State& state) {
    readAll(state, content().stored);
}
BENCHMARK(BM_BundleStored);

void BM_BundleZlib(benchmark::State& state) {
    readAll(state, content().zlib);
}
BENCHMARK(BM_BundleZlib);

} // namespace
