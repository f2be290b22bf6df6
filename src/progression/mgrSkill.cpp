/*
 * Holds the skill catalogue with its locks, prices and experience curve, and draws the skills
 * offered on level-up, in boxes and in the shop. At start the catalogue is parsed and the tables
 * are prepared; resetGameState then copies the skills allowed on the current map into the run's
 * list, which must happen before a draw can find anything. A draw takes a snapshot of the battle,
 * filters that list into super, upgrade and new pools, and picks from them. Draw results point
 * into the run's list, so they end with the next resetGameState. The panels receive ids, not
 * pointers.
 */
#include "progression/mgrSkill.h"

#include <algorithm>
#include <any>
#include <charconv>
#include <cmath>
#include <exception>

#include "battle/BattleRoles.h"
#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/ObjExtentions.h"
#include "core/ResLoader.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"
#include "progression/mQuest.h"
#include "progression/mgrAlert.h"
#include "progression/mgrMap.h"

namespace {

[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrSkill::reset(); }), true);

// These limits only bound the search for numbered columns and rows, which normally ends at the
// first missing one.
constexpr int kMaxExpColumns = 100;
constexpr int kMaxExpLevels = 99999;
constexpr int kMaxPriceColumns = 1000;
// Stands in for a price whenever the map, the skill or the price column cannot be found.
constexpr int kNoPrice = 9999;
constexpr int kHeroMaxWeapons = 6;
constexpr int kHeroMaxItemGroups = 6;
constexpr const char* kLangQuestDone = "20";

using SkillType = SkillStruct::SkillType;

// The type 非随机 is left out, so such skills never enter a pool.
bool drawable(SkillType t) {
    return t == SkillType::技能 || t == SkillType::物品;
}

EntityRole* battleHero() {
    GameManager* gm = GameManager::Inst;
    if (!gm || !gm->hero) return nullptr;
    return dynamic_cast<EntityRole*>(&gm->hero->entity());
}

// The whole text must be a number: "12" gives 12, while "12a" and empty text give 0.
int mapNumber(const std::string& mapId) {
    int v = 0;
    const char* end = mapId.data() + mapId.size();
    auto [p, ec] = std::from_chars(mapId.data(), end, v);
    return ec == std::errc() && p == end ? v : 0;
}

// A small open-addressing set (or counter) for one draw: one allocation, no nodes.
template <class K> class FlatSet {
  public:
    // The capacity is a power of two and at least twice the expected count: 5 gives 16, and 0
    // gives 8. The table never grows, and a search ends only at a free slot or a match, so no more
    // distinct keys than expected may be added.
    explicit FlatSet(size_t expected) {
        size_t cap = 8;
        while (cap < expected * 2)
            cap <<= 1;
        keys_.resize(cap);
        counts_.assign(cap, 0);
        mask_ = cap - 1;
    }
    // Adds the key (once) and returns how often it was added.
    int add(const K& k) {
        size_t i = slot(k);
        if (counts_[i] == 0) {
            keys_[i] = k;
            ++size_;
        }
        return ++counts_[i];
    }
    bool contains(const K& k) const { return counts_[slot(k)] != 0; }
    int count(const K& k) const { return counts_[slot(k)]; }
    size_t size() const { return size_; }

  private:
    size_t slot(const K& k) const {
        // The mask works as a modulo because the capacity is a power of two. Collisions move on to
        // the next slot and wrap round at the end.
        size_t i = std::hash<K>{}(k)&mask_;
        while (counts_[i] != 0 && !(keys_[i] == k))
            i = (i + 1) & mask_;
        return i;
    }
    std::vector<K> keys_;
    std::vector<int> counts_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

template <class T> bool holds(const std::vector<T>& list, const T& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

} // namespace

void mgrSkill::onCreated() {
    Inst = this;
}

void mgrSkill::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}

void mgrSkill::onStart() {
    auto text = ResLoader::getCache<plat::TextAsset>(SKILL_DATA);
    if (!text) {
        plat::Log::error(std::string(SKILL_DATA) + ": not loaded; the skill catalogue is empty");
        // Parsing an empty list still goes through the normal path, which clears what an earlier
        // catalogue left in the lookups.
        parseSkillData("[]");
    } else {
        parseSkillData(text->text());
    }
    prepareTables();
    KVEventDispatcher::RegisterEvent(BASE_MSG::QUEST_STATE_CHANGE, this,
                                     [](const std::any& a) { onQuestStateChange(a); });
}

// The record must be read before the quest locks: loadRecord empties the lock map, and
// prepareQuestLocks then adds only the ids the record lacks.
void mgrSkill::prepareTables() {
    loadRecord();
    prepareCurve();
    prepareQuestLocks();
    preparePrices();
}

void mgrSkill::parseSkillData(std::string_view text, const std::string& file) {
    std::vector<SkillStruct::FileIssue> issues;
    // Replacing the list invalidates skill pointers that getSkill or getOne gave out earlier.
    skillList = SkillStruct::readSkillFile(text, issues);
    byId.clear();
    groupLevels.clear();
    for (size_t i = 0; i < skillList.size(); ++i) {
        // Stores an index into skillList. For a duplicate id the first record stays the one found.
        byId.emplace(skillList[i].id, i);
        // Each non-repeatable record of a group is one level of it, so a group with 5 such records
        // has a maximum level of 5. Repeatable records do not count.
        if (!skillList[i].bRepeat) ++groupLevels[skillList[i].group];
    }
    for (const SkillStruct::FileIssue& is : issues) {
        std::string where = file;
        if (!is.row.empty()) where += " " + is.row;
        if (!is.field.empty()) where += "." + is.field;
        // A file that cannot be read at all is an error; a record it mends, a warning.
        if (is.row.empty())
            plat::Log::error(where + ": " + is.message + "; the skill catalogue is empty");
        else
            plat::Log::warn(where + ": " + is.message);
    }
    plat::Log::info("mgrSkill: " + std::to_string(skillList.size()) + " skills");
}

const SkillStruct::sSkill* mgrSkill::getSkill(const std::string& id) {
    auto it = byId.find(id);
    if (it == byId.end()) {
        plat::Log::warn("找不到技能id:[" + id + "]");
        return nullptr;
    }
    return &skillList[it->second];
}

// Returns the group's first record in catalogue order, or null when the group has none.
const SkillStruct::sSkill* mgrSkill::getOne(int group) {
    for (const SkillStruct::sSkill& s : skillList)
        if (s.group == group) return &s;
    return nullptr;
}

int mgrSkill::getMaxLevel(int group) {
    auto it = groupLevels.find(group);
    return it == groupLevels.end() ? 0 : it->second;
}

int mgrSkill::getSkillPrice(const std::string& skillId) {
    const db_d::map_db* map = GameManager::mapDb;
    if (!map) return kNoPrice;
    auto row = skill_price_data.find(skillId);
    if (row == skill_price_data.end()) return kNoPrice;
    // The map's priceKey names the column, so the same skill can cost different amounts on
    // different maps.
    auto v = row->second.find(map->priceKey);
    return v == row->second.end() ? kNoPrice : v->second;
}

// Unlocked skills are written too, as false. Those entries keep prepareQuestLocks from locking the
// skills again at the next start.
void mgrSkill::saveLock() {
    plat::Json j = plat::Json::object();
    for (const auto& [id, locked] : skillLockState)
        j[id] = locked;
    FileRecord::setData(LOCK_KEY, plat::dumpJson(j));
}

void mgrSkill::unlockSkill(const std::string& skillId) {
    skillLockState[skillId] = false;
    saveLock();
}

void mgrSkill::useSkill(int group) {
    // A group is recorded once; using it again neither grows the list nor writes the record.
    if (holds(skillUseState, group)) return;
    skillUseState.push_back(group);
    FileRecord::setData(USE_KEY, plat::dumpJson(plat::Json(skillUseState)));
}

bool mgrSkill::isUsedSkillGroup(int group) {
    return holds(skillUseState, group);
}

// Changes add up: +5 and then -2 leave +3. They last until resetGameState clears them.
void mgrSkill::addModify(const std::string& skillId, int weight) {
    auto it = skillWeightModify.find(skillId);
    if (it == skillWeightModify.end())
        skillWeightModify.emplace(skillId, weight);
    else
        it->second += weight;
}

int mgrSkill::getSkillWeight(const Skill& skill) {
    if (skillWeightModify.empty()) return skill.weight;
    auto it = skillWeightModify.find(skill.id);
    if (it == skillWeightModify.end()) return skill.weight;
    // A weight of 10 with a change of -15 gives 0, and the draw drops skills whose weight is below
    // 1.
    return std::max(0, skill.weight + it->second);
}

// Valid levels run from 0 to maxLevel - 1, and -1 means there is no value. The column lists have
// no placeholder at the front, so index 0 holds table row "1" and level 1 reads row "2".
float mgrSkill::getExpValue(int level) {
    if (level >= maxLevel || level < 0) return -1;
    auto it = expValues.find(curExpKey);
    if (it == expValues.end()) {
        plat::Log::error("找不到经验表的key:" + curExpKey);
        return -1;
    }
    if (static_cast<size_t>(level) >= it->second.size()) return -1;
    return it->second[static_cast<size_t>(level)];
}

// Unlike the value lists, expList starts with a null placeholder, so level 1 reads row "1" and
// level 0 gives null.
const db_d::exp_db* mgrSkill::getExpDb(int level) {
    if (level < 0 || level >= maxLevel || static_cast<size_t>(level) >= expList.size()) return nullptr;
    return expList[static_cast<size_t>(level)];
}

void mgrSkill::loadRecord() {
    skillLockState.clear();
    skillUseState.clear();
    if (std::optional<std::string> text = FileRecord::getData(LOCK_KEY); text && !text->empty()) {
        std::optional<plat::Json> j = plat::tryParseJson(*text);
        if (j && j->is_object()) {
            // Built aside and moved in only when every entry was a boolean; one bad entry leaves
            // the lock map empty.
            std::map<std::string, bool, std::less<>> m;
            bool ok = true;
            for (const auto& [id, v] : j->items()) {
                if (!v.is_boolean()) {
                    ok = false;
                    break;
                }
                m[id] = v.get<bool>();
            }
            if (ok) skillLockState = std::move(m);
        }
    }
    if (std::optional<std::string> text = FileRecord::getData(USE_KEY); text && !text->empty()) {
        std::optional<plat::Json> j = plat::tryParseJson(*text);
        if (j && j->is_array()) {
            std::vector<int> list;
            bool ok = true;
            for (const plat::Json& v : *j) {
                // The range is checked in 64 bits before narrowing. A single entry such as
                // 3000000000 or "7" rejects the whole list.
                if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
                    ok = false;
                    break;
                }
                list.push_back(static_cast<int>(v.get<int64_t>()));
            }
            if (ok) skillUseState = std::move(list);
        }
    }
}

void mgrSkill::prepareCurve() {
    expValues.clear();
    expList.clear();
    const auto& rows = db::get_exp_db_map();
    for (int n = 0; n < kMaxExpColumns; ++n) {
        const std::string col = "value" + std::to_string(n);
        if (!db_d::hasField<db_d::exp_db>(col)) break;
        // Creates the empty list for this column, so the row loop below knows which columns to
        // fill.
        expValues[col];
    }
    // Keeps the index equal to the level, as the table's rows start at "1".
    expList.push_back(nullptr);
    int read = 0;
    for (int level = 1; level <= kMaxExpLevels; ++level) {
        // The map's own lookup: the end of the table is no error.
        const db_d::exp_db* row = rows.get(std::to_string(level));
        if (!row) break;
        // Points into the table, so it is valid only while these rows stay loaded.
        expList.push_back(row);
        for (auto& [col, list] : expValues) {
            const float* v = db_d::fieldPtr<float>(*row, col);
            list.push_back(v ? *v : 0.0f);
        }
        read = level;
    }
    const int rowCount = static_cast<int>(rows.size());
    // Rows are read by consecutive number, so a gap hides what follows. With rows 1, 2 and 4 the
    // curve ends at level 2 of 3 rows, and the message names row "3".
    if (read < rowCount)
        plat::Log::error("exp_db: no row \"{}\"; the curve ends at level {} of {} rows", read + 1, read,
                         rowCount);
    maxLevel = read;
}

void mgrSkill::prepareQuestLocks() {
    for (const auto& e : db::get_quest_db_map()) {
        const std::string& skillId = e.value.skillId;
        // A saved entry wins, locked or not. New locks are not written here; they reach the record
        // with the next saveLock.
        if (skillId.empty() || skillLockState.contains(skillId)) continue;
        skillLockState[skillId] = true;
    }
}

void mgrSkill::preparePrices() {
    skill_price_data.clear();
    std::vector<std::string> cols;
    for (int i = 0; i < kMaxPriceColumns; ++i) {
        std::string col = "price" + std::to_string(i);
        // Columns must be numbered without a gap from price0, as the search stops at the first
        // missing one.
        if (!db_d::hasField<db_d::skill_db>(col)) break;
        cols.push_back(std::move(col));
    }
    for (const auto& e : db::get_skill_db_map()) {
        auto& prices = skill_price_data[e.value.id];
        for (const std::string& col : cols)
            if (const int32_t* v = db_d::fieldPtr<int32_t>(e.value, col)) prices[col] = *v;
    }
}

void mgrSkill::onQuestStateChange(const std::any& payload) {
    try {
        const auto* const* pe = std::any_cast<QuestStateChangeEvent*>(&payload);
        // The cast gives null for a payload of another type; the event pointer inside and its
        // quest row are checked as well.
        if (!pe || !*pe || !(*pe)->questDb) return;
        const QuestStateChangeEvent& e = **pe;
        if (e.state != QUEST_STATE::COMMITABLE) return;
        // Copies: the toast may reach code that reloads the tables.
        const std::string skillId = e.questDb->skillId;
        const int type = e.questDb->type;
        const std::string desc = e.questDb->desc;
        if (skillId.empty()) return;
        // Comes before the message, so the unlock is already stored if showing the text fails.
        unlockSkill(skillId);
        const bool periodic =
            type == static_cast<int>(QUEST_TYPE::DAILY) || type == static_cast<int>(QUEST_TYPE::WEEK);
        const std::string head =
            periodic ? std::string("恭喜完成任务：") : ObjExtentions::Lang(kLangQuestDone);
        mgrAlert::alertText(head + ObjExtentions::Lang(desc));
    } catch (const std::exception& ex) {
        plat::Log::error("mgrSkill: quest change failed: {}", ex.what());
    }
}

// Expects GameManager to have its map set already, since both the skill filter and the experience
// column depend on it. Clearing the run's list ends the life of pointers from earlier draws.
void mgrSkill::resetGameState() {
    skillWeightModify.clear();
    skillListInGame.clear();
    const int mapId = mapNumber(GameManager::mapId());
    for (const Skill& s : skillList) {
        // An empty includeMap allows every map. A map id that is not a number is compared as 0, so
        // it matches only lists that contain 0.
        if (!s.includeMap.empty() && !holds(s.includeMap, mapId)) continue;
        if (!s.excludeMap.empty() && holds(s.excludeMap, mapId)) continue;
        skillListInGame.push_back(s);
    }
    const db_d::map_db* map = GameManager::mapDb;
    // Without a map row the key is empty and names no curve column, so getExpValue gives -1.
    curExpKey = map ? map->expKey : std::string();
    if (!map) plat::Log::error("mgrSkill.resetGameState: map [{}] has no row", GameManager::mapId());
}

// Gathers everything a draw needs from the running battle, so the draw itself can also run on
// input made by hand. The skill pointers are borrowed from the hero and must not outlive its
// skills.
mgrSkill::DrawInput mgrSkill::battleInput() {
    DrawInput in;
    in.isPaTaMode = GameManager::isPaTaMode;
    in.isTaFangMode = GameManager::isTaFangMode;
    in.lastExpLevel = GameManager::lastExpLevel;
    in.towerIds = mgrMap::selectTowerIds;
    if (GameManager* gm = GameManager::Inst) {
        in.hasWall = gm->wall != nullptr;
        if (gm->hero) in.luck = gm->hero->luckValue();
    }
    if (EntityRole* hero = battleHero()) {
        in.heroSkills.reserve(hero->skillList.size());
        // A skill whose definition is gone counts for nothing.
        for (const auto& s : hero->skillList)
            if (s && s->skillData) in.heroSkills.push_back(s->skillData);
        in.weapons.reserve(hero->weaponList.size());
        for (const EntityWeapon* w : hero->weaponList)
            if (w) in.weapons.push_back(w->getId());
    }
    return in;
}

// Failures are logged here and become an empty result; the overload that takes the input lets them
// pass to its caller.
std::vector<const SkillStruct::sSkill*> mgrSkill::randomSkills(int count, int superCount, bool isBox) {
    try {
        return randomSkills(battleInput(), count, superCount, isBox);
    } catch (const std::exception& ex) {
        plat::Log::error("mgrSkill.randomSkills failed: {}", ex.what());
        return {};
    }
}

std::vector<const SkillStruct::sSkill*> mgrSkill::randomSkills(const DrawInput& in, int count, int superCount,
                                                               bool isBox) {
    // Completion: every non-repeatable group the hero holds is at its last level.
    const size_t held = in.heroSkills.size();
    // The hero holds one record per level reached, so the count of a group in heroLevel is its
    // level. The number of records held is a sufficient size for each of these sets.
    FlatSet<int> heroLevel(held), ownedGroups(held), itemGroups(held);
    // These keys are views of strings owned by the input and the skills, which stay in place for
    // the whole draw.
    FlatSet<std::string_view> ownedIds(held), weapons(in.weapons.size());
    for (const Skill* s : in.heroSkills) {
        heroLevel.add(s->group);
        ownedGroups.add(s->group);
        // Repeatable skills are left out, so holding one neither blocks drawing it again nor meets
        // another skill's requirement.
        if (!s->bRepeat) ownedIds.add(s->id);
        if (s->type == SkillType::物品) itemGroups.add(s->group);
    }
    for (const std::string& w : in.weapons)
        weapons.add(w);
    // Completion: every non-repeatable group the hero holds is at its last level.
    bool complete = true;
    for (const Skill* s : in.heroSkills) {
        if (s->type == SkillType::非随机 || s->group < 1 || s->bRepeat) continue;
        // A group with 5 levels of which 3 are held makes the hero incomplete. A hero with no
        // skills passes the loop untouched and counts as complete.
        if (heroLevel.count(s->group) != getMaxLevel(s->group)) {
            complete = false;
            break;
        }
    }
    // Repeatable skills are held back until there is nothing left to level up, except in this
    // mode, where they are open from the start.
    const bool repeatOk = in.isPaTaMode || complete;
    const bool towerOk = in.isTaFangMode && !in.hasWall;
    const bool fullWeapons = static_cast<int>(weapons.size()) >= kHeroMaxWeapons;
    const bool fullItems = static_cast<int>(itemGroups.size()) >= kHeroMaxItemGroups;

    std::vector<const Skill*> superPool, upPool, newPool;
    std::vector<int> upWeights, newWeights;
    for (const Skill& s : skillListInGame) {
        if (!drawable(s.type)) continue;
        // Locks are tested at each draw and not when the run's list is built, so a skill unlocked
        // during the run can appear at once.
        if (!skillLockState.empty())
            if (auto lock = skillLockState.find(s.id); lock != skillLockState.end() && lock->second) continue;
        if (!s.includeSkill.empty()) {
            size_t have = 0;
            for (const std::string& id : s.includeSkill)
                if (ownedIds.contains(id)) ++have;
            // With 2 of 3 listed skills held, the skill passes unless isIncludeAllSkill asks for
            // all of them. With none held it fails either way.
            if (have == 0 || (s.isIncludeAllSkill && have != s.includeSkill.size())) continue;
        }
        if (!s.excludeSkill.empty() &&
            std::any_of(s.excludeSkill.begin(), s.excludeSkill.end(),
                        [&](const std::string& id) { return ownedIds.contains(id); }))
            continue;
        // One held weapon from the list is enough here, and one from the exclude list below is
        // enough to block.
        if (!s.includeWeapon.empty() &&
            std::none_of(s.includeWeapon.begin(), s.includeWeapon.end(),
                         [&](const std::string& id) { return weapons.contains(id); }))
            continue;
        if (!s.excludeWeapon.empty() &&
            std::any_of(s.excludeWeapon.begin(), s.excludeWeapon.end(),
                        [&](const std::string& id) { return weapons.contains(id); }))
            continue;
        if (s.includeGroup != 0 && !ownedGroups.contains(s.includeGroup)) continue;
        if (ownedIds.contains(s.id)) continue;
        const bool groupHeld = ownedGroups.contains(s.group);
        // With six different weapons, a skill that would open a new group is dropped, while levels
        // of held groups and super skills stay available.
        if (fullWeapons && s.type == SkillType::技能 && !groupHeld && !s.bSuper) continue;
        if (s.bRepeat && !repeatOk) continue;
        // The same limit for item groups, but here repeatable items pass and super items do not.
        if (fullItems && !s.bRepeat && s.type == SkillType::物品 && !groupHeld) continue;
        // A tower skill needs tower-defence mode without a wall, and at least one of the run's
        // selected towers in its list.
        if (!s.includeTower.empty() &&
            (!towerOk || std::none_of(in.towerIds.begin(), in.towerIds.end(),
                                      [&](const std::string& id) { return holds(s.includeTower, id); })))
            continue;
        // Super skills leave before the weight check, so neither their weight nor its changes
        // matter, and they enter the result only through superCount.
        if (s.bSuper) {
            superPool.push_back(&s);
            continue;
        }
        const int w = getSkillWeight(s);
        // Keeps zero weights out of the pools, so each pooled skill has a real chance.
        if (w < 1) continue;
        if (groupHeld) {
            upPool.push_back(&s);
            upWeights.push_back(w);
        } else {
            newPool.push_back(&s);
            newWeights.push_back(w);
        }
    }

    std::vector<const Skill*> out;
    // Super skills come first and use up places: a count of 3 with 1 super leaves 2 for the other
    // pools. They are not cut when superCount exceeds count.
    for (int i = 0; i < superCount && !superPool.empty(); ++i)
        out.push_back(Tools::randomFromArr(superPool, true));

    // The pool must not be empty. The skill and its weight are erased at the same index, since the
    // two lists are matched by position; an index below 0 falls back to the first entry.
    const auto pick = [&out](std::vector<const Skill*>& pool, std::vector<int>& weights) {
        int idx = Tools::circleRandomList(weights);
        if (idx < 0) idx = 0;
        out.push_back(pool[static_cast<size_t>(idx)]);
        pool.erase(pool.begin() + idx);
        weights.erase(weights.begin() + idx);
    };
    // The base rate for preferring an upgrade alternates between odd and even experience levels.
    const float rate =
        in.lastExpLevel % 2 != 0 ? db::game_cnf::random_wp_rate1 : db::game_cnf::random_wp_rate2;
    while (static_cast<int>(out.size()) < count) {
        if (upPool.empty()) {
            // Both pools are empty, so the result may be shorter than asked.
            if (newPool.empty()) break;
            pick(newPool, newWeights);
        } else if (newPool.empty()) {
            pick(upPool, upWeights);
        } else {
            // No luck, no preference for upgrades.
            const bool up = isBox || (in.luck > 0 && Tools::randomEnable(rate - 1.0f / in.luck));
            if (up)
                pick(upPool, upWeights);
            else
                pick(newPool, newWeights);
        }
    }
    return out;
}

void mgrSkill::alertSkillPanel(bool showAll) {
    try {
        if (!showAll) {
            const float luck = battleInput().luck;
            // Luck above 1 opens a chance of a fourth choice: luck 2 passes 1 - 1/2 = 0.5, and
            // luck 4 passes 0.75. The luck test comes first and prevents a division by zero.
            const int count = luck > 0 && Tools::randomEnable(1.0f - 1.0f / luck) ? 4 : 3;
            std::vector<std::string> ids;
            for (const Skill* s : randomSkills(count, 0, false))
                ids.push_back(s->id);
            // No panel is opened without a choice, as the player would have nothing to pick.
            if (ids.empty()) {
                plat::Log::error("----- 没有技能可随");
                return;
            }
            Seams::Panel_shengji(ids);
            return;
        }
        // The large counts empty the pools, so the result is every skill that could be drawn now,
        // super skills included.
        std::vector<const Skill*> list = randomSkills(99999, 9999, false);
        std::stable_sort(list.begin(), list.end(),
                         [](const Skill* a, const Skill* b) { return a->id < b->id; });
        std::vector<std::string> labels, ids;
        for (const Skill* s : list) {
            labels.push_back(s->id + "-" + ObjExtentions::Lang(s->name));
            ids.push_back(s->id);
        }
        // The list is not shown yet: no pause bit waits for an answer that never comes.
        Seams::EditorList_openList(labels, 250, [ids](int i) {
            if (i < 0 || static_cast<size_t>(i) >= ids.size()) return;
            // The battle is looked up again because the answer may come after the hero is gone.
            // The callback holds its own copy of the ids for the same reason.
            if (GameManager* gm = GameManager::Inst; gm && gm->hero)
                gm->hero->addSkill(ids[static_cast<size_t>(i)]);
        });
    } catch (const std::exception& ex) {
        plat::Log::error("mgrSkill.alertSkillPanel failed: {}", ex.what());
    }
}

// Weights are in thousandths. With luck 4, a base of 0.5 gives (0.5 - 0.25) * 1000 = 250 and a
// base of 0.375 gives 125, leaving 625 for the first box. Luck of 0 or less gives 1000, 0, 0.
std::vector<int> mgrSkill::boxWeights(float luck) {
    int w2 = 0, w3 = 0;
    if (luck > 0) {
        const auto weight = [luck](float base) {
            const float v = std::floor((base - 1.0f / luck) * 1000.0f);
            // Low luck can push the result below zero: a base of 0.5 with luck 1 gives -500, which
            // becomes 0.
            return static_cast<int>(std::clamp(v, 0.0f, 1000.0f));
        };
        w2 = weight(db::game_cnf::box_2);
        w3 = weight(db::game_cnf::box_3);
    }
    // When the other two together exceed 1000, the first box gets 0 and not a negative weight.
    const int w1 = std::clamp(1000 - w3 - w2, 0, 1000);
    return {w1, w2, w3};
}

EntityDropType mgrSkill::dropBox() {
    const float luck = battleInput().luck;
    int i = Tools::circleRandom(boxWeights(luck));
    if (i < 0) i = 0;
    plat::Log::info("幸运值:{:.2f} {}", luck, i);
    // The index is added to Box1, so the enum must keep the box types consecutive and in the order
    // of boxWeights.
    return static_cast<EntityDropType>(static_cast<int>(EntityDropType::Box1) + i);
}

void mgrSkill::alertBox(EntityDropType box) {
    try {
        const int count = box == EntityDropType::Box1 ? 1 : box == EntityDropType::Box3 ? 5 : 3;
        // The super skill counts toward the box's total: a box of 3 then holds 1 super and up to 2
        // others.
        const int superCount = GameManager::canRandomSuperWeapon() ? 1 : 0;
        std::vector<const Skill*> list = randomSkills(count, superCount, true);
        // A short draw is cut to an odd number: 4 found for a box of 5 become 3. The last pick
        // goes, so a super skill at the front stays.
        if (list.size() == 4 || list.size() == 2) list.pop_back();
        std::vector<std::string> ids;
        for (const Skill* s : list)
            ids.push_back(s->id);
        Seams::Panel_baoxiang(ids);
        // The screen only shows them: the hero has them now.
        for (const std::string& id : ids) {
            GameManager* gm = GameManager::Inst;
            if (!gm || !gm->hero) break;
            gm->hero->addSkill(id);
        }
    } catch (const std::exception& ex) {
        plat::Log::error("mgrSkill.alertBox failed: {}", ex.what());
    }
}

void mgrSkill::randomShopSkills() {
    try {
        // The shop tower adds its upgrade's count once it exists.
        const int count = db::game_cnf::shop_item_count;
        // Holds copies, not pointers, so the shop's list survives when resetGameState rebuilds the
        // run's list.
        std::vector<Skill> list;
        for (const Skill* s : randomSkills(count, 1, false))
            list.push_back(*s);
        // Set only after the draw has succeeded, so a failure keeps the former list.
        shopSkillList = std::move(list);
    } catch (const std::exception& ex) {
        plat::Log::error("mgrSkill.randomShopSkills failed: {}", ex.what());
    }
}

void mgrSkill::alertSkillShopPanel() {
    // The water rows are collected and sorted on the first opening and then kept, as pointers into
    // the table, until reset.
    if (!shopWaterList) {
        std::vector<const db_d::water_db*> rows;
        for (const auto& e : db::get_water_db_map())
            rows.push_back(&e.value);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const db_d::water_db* a, const db_d::water_db* b) { return a->id < b->id; });
        shopWaterList = std::move(rows);
    }
    // Opening the shop again shows the same skills; a new selection needs a call to
    // randomShopSkills.
    if (!shopSkillList) randomShopSkills();
    Seams::Panel_shop();
}

// Forgets the state in memory without saving. The index maps are cleared along with skillList,
// because their positions mean nothing without it.
void mgrSkill::reset() {
    Inst = nullptr;
    skillList.clear();
    byId.clear();
    groupLevels.clear();
    skillListInGame.clear();
    skillWeightModify.clear();
    skillLockState.clear();
    skillUseState.clear();
    skill_price_data.clear();
    maxLevel = 0;
    expList.clear();
    expValues.clear();
    curExpKey.clear();
    shopSkillList.reset();
    shopWaterList.reset();
}
