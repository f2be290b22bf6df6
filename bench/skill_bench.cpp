// The skill draw on the fixture battle (a hero holding 30 skills and 6 weapons) against the same
// rules on plain records with their sets built beforehand, for catalogues of n skills.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "BattleScenes.h"
#include "BenchRatio.h"
#include "battle/BattleFixture.h"
#include "battle/GameManager.h"
#include "core/KVMath.h"
#include "core/Tools.h"
#include "progression/mgrSkill.h"

namespace {

using namespace nwbench;

constexpr int kLevels = 3;
constexpr int kHeldGroups = 15; // two levels each: 30 skills
constexpr int kDrawsPerSample = 200;
constexpr int kSamples = 15;

std::string skillId(int group, int level) {
    return "b" + std::to_string(group) + "_" + std::to_string(level);
}

// n skills in groups of three levels; odd groups are items, every tenth group a super, a few
// with include and exclude lists.
std::string catalogueJson(int n) {
    // Ids count up through the levels of a group: i = 4 gives group 2, level 2, so "b2_2". With n
    // = 100 the last record, i = 99, is level 1 of group 34.
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
        const int g = i / kLevels + 1, l = i % kLevels + 1;
        s += i ? ", " : "";
        s += R"({"id": ")" + skillId(g, l) + R"(", "group": )" + std::to_string(g) + R"(, "type": )" +
             std::to_string(g % 2) + R"(, "weight": )" + std::to_string(1 + g % 7);
        if (g % 10 == 0) s += R"(, "bSuper": true)";
        // The hero holds b1_1 and no weapon is called w_none, so both lists cost a lookup in the
        // draw without removing a skill.
        if (g % 4 == 0) s += R"(, "includeSkill": [")" + skillId(1, 1) + R"("])";
        if (g % 5 == 0) s += R"(, "excludeWeapon": ["w_none"])";
        s += "}";
    }
    return s + "]";
}

// The same rules on plain records, the hero's sets ready.
struct BareDraw {
    struct Skill {
        std::string id;
        int group = 0, type = 0, weight = 1;
        bool super = false, repeat = false;
        std::vector<std::string> includeSkill, excludeWeapon;
    };
    std::vector<Skill> pool;
    std::unordered_set<std::string> ownedIds, weapons;
    std::unordered_set<int> ownedGroups, itemGroups;
    // Stays false here, so draw drops every skill marked repeat.
    bool complete = false;

    explicit BareDraw(const std::vector<SkillStruct::sSkill>& list) {
        for (const SkillStruct::sSkill& s : list)
            pool.push_back({s.id, s.group, static_cast<int>(s.type), s.weight, s.bSuper, s.bRepeat,
                            s.includeSkill, s.excludeWeapon});
        for (int g = 1; g <= kHeldGroups; ++g)
            for (int l = 1; l <= 2; ++l) {
                ownedIds.insert(skillId(g, l));
                ownedGroups.insert(g);
                // Odd groups from 1 to 15 make 8 item groups, which is past the limit of 6 that
                // draw tests.
                if (g % 2 == 1) itemGroups.insert(g);
            }
        // The same six names DrawScene::draw puts into its input, so both sides face a full set of
        // weapons.
        for (int w = 1; w <= 6; ++w)
            weapons.insert("w" + std::to_string(w));
    }
    // Filters the whole pool into held groups (up) and new ones (fresh), then picks by weight
    // without replacement. The lists point into pool, which must not change during a call. Returns
    // fewer than count when both lists run dry.
    size_t draw(int count) {
        std::vector<const Skill*> up, fresh, out;
        std::vector<int> upW, freshW;
        for (const Skill& s : pool) {
            if (s.type != 0 && s.type != 1) continue;
            // One owned id from the include list is enough, while a single match in the exclude
            // list rules the skill out.
            if (!s.includeSkill.empty()) {
                bool any = false;
                for (const std::string& id : s.includeSkill)
                    any = any || ownedIds.contains(id);
                if (!any) continue;
            }
            bool excluded = false;
            for (const std::string& id : s.excludeWeapon)
                excluded = excluded || weapons.contains(id);
            if (excluded || ownedIds.contains(s.id)) continue;
            const bool held = ownedGroups.contains(s.group);
            // With six weapons and eight item groups, this test and the item test below drop every
            // new group in the catalogue. What remains is level 3 of the 15 held groups, less
            // super group 10: 14 candidates for n = 100 and for n = 1000 alike, so a larger
            // catalogue adds scanning, not choices.
            if (weapons.size() >= 6 && s.type == 0 && !held && !s.super) continue;
            if (s.repeat && !complete) continue;
            if (itemGroups.size() >= 6 && !s.repeat && s.type == 1 && !held) continue;
            if (s.super) continue;
            if (held) {
                up.push_back(&s);
                upW.push_back(s.weight);
            } else {
                fresh.push_back(&s);
                freshW.push_back(s.weight);
            }
        }
        // Erases the same position from the skills and their weights, keeping the two in step and
        // a skill from being drawn twice.
        const auto pick = [&out](std::vector<const Skill*>& p, std::vector<int>& w) {
            const int i = Tools::circleRandomList(w);
            out.push_back(p[static_cast<size_t>(i)]);
            p.erase(p.begin() + i);
            w.erase(w.begin() + i);
        };
        while (static_cast<int>(out.size()) < count) {
            if (up.empty()) {
                if (fresh.empty()) break;
                pick(fresh, freshW);
            } else if (fresh.empty() || Tools::randomEnable(0.2f)) {
                pick(up, upW);
            } else {
                pick(fresh, freshW);
            }
        }
        benchmark::DoNotOptimize(out.data());
        return out.size();
    }
};

struct DrawScene {
    FixtureBattle fixture{"nightwave-skill-bench"};
    bool ok = false;

    explicit DrawScene(int n) {
        if (!fixture.started) return;
        // The fixture starts with a battle of its own, which is ended so that the generated
        // catalogue is in place before the next one starts.
        fixture.bf->endBattle();
        nwtest::BattleFixture::useSkills(catalogueJson(n));
        ok = fixture.bf->startBattle(nwtest::kBattleMap, nwtest::kBattleHero);
        if (!ok || !GameManager::Inst || !GameManager::Inst->hero) return;
        for (int g = 1; g <= kHeldGroups; ++g)
            for (int l = 1; l <= 2; ++l)
                GameManager::Inst->hero->addSkill(skillId(g, l));
    }
    // The battle's facts, with six weapons in the hero's hands.
    size_t draw(int count) {
        // Built anew on every draw, so gathering the battle's facts is part of the measured time.
        mgrSkill::DrawInput in = mgrSkill::battleInput();
        in.weapons = {"w1", "w2", "w3", "w4", "w5", "w6"};
        const auto out = mgrSkill::randomSkills(in, count, 0, false);
        benchmark::DoNotOptimize(out.data());
        return out.size();
    }
};

// Returns the time of all 200 draws, so callers divide by kDrawsPerSample. Both sides go through
// the same std::function, which adds the same call cost to each.
double drawSeconds(const std::function<size_t()>& f) {
    return seconds([&] {
        for (int i = 0; i < kDrawsPerSample; ++i)
            benchmark::DoNotOptimize(f());
    });
}

// Slot 0 keeps the small catalogue's time per draw and slot 1 the large one's. over_100 needs the
// 100 run earlier in the same process; if only 1000 is run, slot 0 is still 0 and the counter is
// left out.
std::vector<double> g_drawMedian(2, 0);

void BM_SkillDraw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> ratios, rule;
    for (auto _ : state) {
        DrawScene s(n);
        if (!s.ok) {
            state.SkipWithError("the fixture battle did not start");
            return;
        }
        // Copied from the list the battle is using, so both sides draw from the same skills.
        BareDraw b(mgrSkill::skillListInGame);
        nwbench::PairedSamples p;
        p.run(
            kSamples, [&] { return drawSeconds([&] { return s.draw(3); }); },
            [&] { return drawSeconds([&] { return b.draw(3); }); });
        rule = p.measured;
        ratios = p.ratios;
        state.counters["draw_us"] = median(p.measured) / kDrawsPerSample * 1e6;
        state.counters["bare_us"] = median(p.reference) / kDrawsPerSample * 1e6;
    }
    const double perDraw = median(rule) / kDrawsPerSample;
    g_drawMedian[n >= 1000 ? 1 : 0] = perDraw;
    if (n >= 1000 && g_drawMedian[0] > 0) state.counters["over_100"] = perDraw / g_drawMedian[0];
    nwbench::reportRatio(state, median(ratios), 2.0);
}
BENCHMARK(BM_SkillDraw)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMicrosecond);

// The reference alone.
void BM_SkillDrawBare(benchmark::State& state) {
    std::vector<SkillStruct::sSkill> list;
    std::vector<SkillStruct::FileIssue> issues;
    // Parses the catalogue directly, with no engine or battle, so this benchmark runs on the
    // records alone.
    list = SkillStruct::readSkillFile(catalogueJson(static_cast<int>(state.range(0))), issues);
    BareDraw b(list);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.draw(3));
}
BENCHMARK(BM_SkillDrawBare)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
