// Mapping a 1,000-row configuration table onto records, against the bare JSON parse of the same text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/data/FieldTable.h"
#include "platform/data/Fmt.h"

namespace databench {

// Builds a JSON object of generated rows once, then times the stages of turning it into typed
// records: parsing alone, mapping alone, both together, and writing the table back to text. The
// field list registered for the record drives the mapping and also the lookup of fields by
// composed name, which the last benchmark times on a single row. The generated text is shared by
// the parsing, mapping and writing benchmarks, so their figures refer to the same rows.
struct BenchRow {
    std::string id;
    std::string name;
    int32_t type = 0;
    int32_t hp = 0;
    float speed = 0;
    float atkRate = 0;
    int64_t unlockTime = 0;
    bool boss = false;
    std::vector<int32_t> drops;
    std::vector<float> weights;
    std::vector<std::string> skills;
    int32_t value1 = 0, value2 = 0, value3 = 0, value4 = 0;
    plat::OptString desc;
};
// The value1 to value4 entries must stay listed under these names: the composed-name benchmark
// looks them up and dereferences the index it gets.
PLAT_FIELDS(BenchRow, id, name, type, hp, speed, atkRate, unlockTime, boss, drops, weights, skills, value1,
            value2, value3, value4, desc)

using Table = plat::OrderedMap<std::string, BenchRow>;

const std::string& tableText() {
    static const std::string text = [] {
        std::string s = "{";
        for (int i = 0; i < 1000; ++i) {
            if (i) s += ',';
            std::string id = std::to_string(1000 + i);
            // Doubled braces come out as single literal ones, and numbered arguments are reused
            // within a row. For i = 50 the id is 1050, type is 50 % 7 = 1, hp is 150, speed is 1.5
            // + 0.5 = 2, boss is true and drops are 1, 150, 3.
            s += plat::Fmt::format(
                R"("{0}":{{"id":"{0}","name":"row {0}","type":{1},"hp":{2},"speed":{3},"atkRate":{4},)"
                R"("unlockTime":{5},"boss":{6},"drops":[{1},{2},3],"weights":[0.5,1.25,{3}],)"
                R"("skills":["s{1}","s{2}"],"value1":{1},"value2":{2},"value3":3,"value4":4,"desc":"text {0}"}})",
                id, i % 7, 100 + i, 1.5f + static_cast<float>(i) * 0.01f, 0.25f,
                int64_t{638000000000000000} + i, i % 50 == 0 ? "true" : "false");
        }
        s += "}";
        return s;
    }();
    return text;
}

void BM_ParseOnly(benchmark::State& state) {
    const std::string& text = tableText();
    for (auto _ : state) {
        auto j = plat::tryParseJson(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_MapOnly(benchmark::State& state) {
    // Parsed once ahead of the loop, so the timing holds mapping and no parsing.
    auto j = plat::tryParseJson(tableText());
    for (auto _ : state) {
        // A new table per iteration makes each pass insert its rows instead of meeting those of
        // the pass before.
        Table table;
        auto r = plat::fromJson(*j, table, plat::MapMode::Lenient);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_MapOnly)->Unit(benchmark::kMillisecond);

// Parse and map in each iteration; the counters give the cost relative to the bare parse.
void BM_ParseAndMap(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& text = tableText();
    // The braces matter: without them both durations would start with indeterminate values.
    Clock::duration parse{}, map{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto j = plat::tryParseJson(text);
        auto t1 = Clock::now();
        Table table;
        auto r = plat::fromJson(*j, table, plat::MapMode::Lenient);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(table);
        parse += t1 - t0;
        map += t2 - t1;
    }
    double p = std::chrono::duration<double>(parse).count();
    double m = std::chrono::duration<double>(map).count();
    state.counters["map/parse"] = m / p;
    // Equals the other counter plus one: 2 s of parsing and 1 s of mapping give 0.5 there and 1.5
    // here.
    state.counters["(parse+map)/parse"] = (p + m) / p;
}
BENCHMARK(BM_ParseAndMap)->Unit(benchmark::kMillisecond);

void BM_WriteTable(benchmark::State& state) {
    Table table;
    plat::fromJson(*plat::tryParseJson(tableText()), table, plat::MapMode::Lenient);
    for (auto _ : state) {
        std::string s = plat::toJsonText(table);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);

// By-name lookup of composed names, as the configuration code reads value{k} per row.
void BM_ComposedNameLookup(benchmark::State& state) {
    BenchRow row;
    row.value3 = 3;
    const auto& t = plat::fieldsOf<BenchRow>();
    int64_t sum = 0;
    for (auto _ : state) {
        for (int k = 1; k <= 4; ++k) {
            auto i = t.indexOf("value", k);
            // Only value3 is non-zero, so the four lookups add 3 to the sum per iteration.
            sum += t.get<int32_t>(row, *i).value_or(0);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_ComposedNameLookup);

} // namespace databench
