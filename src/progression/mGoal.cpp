/*
 * Counts progress toward goals and tells listeners when a goal becomes done or stops being done.
 * Registrations are kept by action, then target, then goal id; commit finds the goals of an action
 * and target, changes their counters and dispatches events. To avoid lookups on each commit,
 * cached lists hold direct pointers to the items and their table rows, so code that adds, removes
 * or replaces registrations has to drop the affected list. Listeners may do so in the middle of a
 * commit, which the walk notices through the list's live flag. Changes are saved as JSON unless
 * saving is switched off.
 */
#include "progression/mGoal.h"

#include <algorithm>
#include <limits>

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Pool.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"

namespace {

[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mGoal::reset(); }), true);

// Built on first use and kept, so frequent saves don't construct the key again.
const std::string& saveKey() {
    static const std::string k = mGoal::SAVE_KEY;
    return k;
}
const std::string& poolKey() {
    static const std::string k = GoalStateChangeEvent::POOL_KEY;
    return k;
}

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();

// An empty target and DEFAULT_TARGET_ID name the same group, so goals and commits that give no
// target meet there.
std::string_view targetKey(std::string_view targetId) {
    return targetId.empty() ? std::string_view(mGoal::DEFAULT_TARGET_ID) : targetId;
}

int32_t applyMode(int32_t commits, int count, GOAL_COMMIT_MODE mode, std::string_view goalId) {
    switch (mode) {
    case GOAL_COMMIT_MODE::ADD: {
        // Added in 64 bits, so the range can be checked before narrowing: 2147483640 plus 10 is
        // 2147483650, which is kept at 2147483647 and not wrapped to a negative count.
        const int64_t v = int64_t{commits} + count;
        if (v > kIntMax || v < kIntMin) {
            const int32_t kept = static_cast<int32_t>(v > kIntMax ? kIntMax : kIntMin);
            plat::Log::warn("mGoal.commit: counter of goal {} out of range ({}), kept at {}", goalId, v,
                            kept);
            return kept;
        }
        return static_cast<int32_t>(v);
    }
    case GOAL_COMMIT_MODE::RESET:
        // RESET replaces the counter with count, which need not be zero.
        return count;
    case GOAL_COMMIT_MODE::BIGGER:
        return std::max(commits, count);
    }
    // A mode outside the enum leaves the counter as it was.
    return commits;
}

// Returns the pooled event on every path, a throwing listener included.
struct PooledEvent {
    std::unique_ptr<GoalStateChangeEvent> ev = Pool::Inst().getByKey<GoalStateChangeEvent>(poolKey(), true);
    ~PooledEvent() {
        // Cleared before the event goes back, or the pool would keep the goal's user data alive
        // until the event's next use.
        ev->userData.reset();
        Pool::Inst().putByKey(poolKey(), std::move(ev));
    }
};

} // namespace

void mGoal::onCreated() {
    Inst = this;
}

void mGoal::onStart() {
    loadRecord();
    // Rows a reload replaced must not be reached through cached slots.
    KVEventDispatcher::RegisterEvent(BASE_MSG::CFG_LOAD_FINISH, this,
                                     [](const std::any&) { dropAllIdLists(); });
}

void mGoal::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}

void mGoal::reset() {
    Inst = nullptr;
    // Dropped before the data is cleared, because the slots point into m_data. A walk still under
    // way sees its list is no longer live and looks its goals up again.
    dropAllIdLists();
    m_data.clear();
    _enable = true;
    saveBuf_.clear();
}

void mGoal::setEnable(bool on) {
    // Switching saving back on writes once, to catch up on changes made while it was off.
    // flushRecord is called directly because saveRecord would still see _enable as false here.
    if (on && !_enable) flushRecord();
    _enable = on;
}

void mGoal::flushRecord() {
    encodeRecord(m_data, saveBuf_);
    FileRecord::setData(saveKey(), saveBuf_);
}

void mGoal::saveRecord() {
    if (_enable) flushRecord();
}

void mGoal::loadRecord() {
    const std::optional<std::string> text = FileRecord::getData(saveKey());
    // Cached slots point into the data that may be replaced below.
    dropAllIdLists();
    if (!text || text->empty()) return;
    Record loaded;
    // Decoded into a separate record, so an unreadable save leaves the present data in place.
    if (decodeRecord(*text, loaded)) m_data = std::move(loaded);
}

// Writes nested objects by action, target and goal id, each ending in an entry such as
// {"userData":null,"commits":3}. With user data, the null becomes an object with type and data.
// decodeRecord reads these same names, so the two must change together.
void mGoal::encodeRecord(const Record& record, std::string& out) {
    out.clear();
    plat::appendJsonObject(out, record, [](std::string& o, const auto& targets) {
        plat::appendJsonObject(o, targets, [](std::string& o2, const auto& goals) {
            plat::appendJsonObject(o2, goals, [](std::string& o3, const auto& item) {
                o3 += "{\"userData\":";
                if (item.userData) {
                    o3 += "{\"type\":";
                    plat::appendJsonInt(o3, static_cast<int32_t>(item.userData->type));
                    o3 += ",\"data\":";
                    plat::appendJsonString(o3, item.userData->data);
                    o3 += '}';
                } else {
                    o3 += "null";
                }
                o3 += ",\"commits\":";
                plat::appendJsonInt(o3, item.commits);
                o3 += '}';
            });
        });
    });
}

// Builds the whole record aside and hands it over only at the end, so a single bad entry refuses
// the text and leaves out untouched. Absent fields are accepted and keep their defaults.
bool mGoal::decodeRecord(std::string_view text, Record& out) {
    const std::optional<plat::Json> j = plat::tryParseJson(text);
    if (!j || !j->is_object()) return false;
    Record rec;
    auto intFits = [](const plat::Json& v) {
        if (!v.is_number_integer()) return false;
        // Unsigned values are compared as unsigned, since a huge one could turn negative in a
        // signed read and seem to fit. 2147483647 passes and 2147483648 does not.
        if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(kIntMax);
        return v.get<int64_t>() >= kIntMin && v.get<int64_t>() <= kIntMax;
    };
    for (const auto& [action, targets] : j->items()) {
        if (!targets.is_object()) return false;
        TargetMap& tm = rec[action];
        for (const auto& [target, goals] : targets.items()) {
            if (!goals.is_object()) return false;
            GoalMap& gm = tm[target];
            for (const auto& [id, entry] : goals.items()) {
                if (!entry.is_object()) return false;
                GoalRecordItem item;
                if (auto it = entry.find("commits"); it != entry.end()) {
                    if (!intFits(*it)) return false;
                    item.commits = static_cast<int32_t>(it->get<int64_t>());
                }
                // A null userData means the same as an absent one: the goal counts without an
                // owner.
                if (auto it = entry.find("userData"); it != entry.end() && !it->is_null()) {
                    if (!it->is_object()) return false;
                    GoalUserData ud;
                    if (auto t = it->find("type"); t != it->end()) {
                        if (!intFits(*t)) return false;
                        ud.type = static_cast<GOAL_TYPE>(t->get<int32_t>());
                    }
                    if (auto d = it->find("data"); d != it->end()) {
                        if (!d->is_string()) return false;
                        ud.data = d->get<std::string>();
                    }
                    item.userData = std::make_shared<const GoalUserData>(std::move(ud));
                }
                gm.insert_or_assign(id, std::move(item));
            }
        }
    }
    out = std::move(rec);
    return true;
}

// Finds the goals of one action and target. With create false it changes nothing and returns null
// when either level is absent; with create true it adds the absent levels, saving after each, and
// doesn't return null.
mGoal::GoalMap* mGoal::getGoalList(std::string_view actionId, std::string_view targetId, bool create) {
    TargetMap* targets = m_data.get(actionId);
    if (!targets) {
        if (!create) return nullptr;
        targets = &m_data.try_emplace(std::string(actionId)).first->second;
        saveRecord();
    }
    const std::string_view t = targetKey(targetId);
    GoalMap* goals = targets->get(t);
    if (!goals) {
        if (!create) return nullptr;
        goals = &targets->try_emplace(std::string(t)).first->second;
        saveRecord();
    }
    return goals;
}

void mGoal::registerGoal(std::string_view goalId, const GoalUserData* userData) {
    const db_d::goal_db* row = db::get_goal_db(goalId);
    if (!row) return;
    GoalMap* goals = getGoalList(row->actionId, row->targetId, true);
    if (goals->contains(goalId)) {
        // A goal without bReset keeps its counter and its earlier user data; the userData passed
        // in now is ignored.
        if (!row->bReset) {
            plat::Log::warn("mGoal.registerGold: goal[{}] is registered and it will be not reset!!!", goalId);
            saveRecord();
            return;
        }
        plat::Log::warn("mGoal.registerGold: goal[{}] is registered and it will be reset!!!", goalId);
    }
    // A fresh item replaces any earlier one, so a goal with bReset starts over from the default
    // counter.
    GoalRecordItem item;
    if (userData) item.userData = std::make_shared<const GoalUserData>(*userData);
    goals->insert_or_assign(std::string(goalId), std::move(item));
    // The list may lack the new goal or point at the replaced item, so the next commit has to
    // build it again.
    dropIdList(goals);
    saveRecord();
}

void mGoal::unregister(std::string_view goalId) {
    const db_d::goal_db* row = db::get_goal_db(goalId);
    // Only goals with bReset can be removed; the others keep their progress for good, matching
    // registerGoal, which refuses to restart them.
    if (!row || !row->bReset) return;
    GoalMap* goals = getGoalList(row->actionId, row->targetId, false);
    if (!goals || !goals->contains(goalId)) return;
    dropIdList(goals);
    goals->erase(goalId);
    saveRecord();
}

// Returns the cached walk list of a goal map, building it on first use. The cache is keyed by the
// map's address and the slots hold item addresses, so a list is valid only while the map's entries
// stay unchanged. A goal whose row is gone gets a null row, which commitTarget skips.
std::shared_ptr<mGoal::IdList> mGoal::idList(GoalMap& map) {
    if (auto it = goalListKeyMapCache.find(&map); it != goalListKeyMapCache.end()) return it->second;
    auto list = std::make_shared<IdList>();
    list->slots.reserve(map.size());
    for (auto& [id, item] : map)
        list->slots.push_back({id, &item, db::get_goal_db(id)});
    goalListKeyMapCache.emplace(&map, list);
    return list;
}

void mGoal::dropIdList(const GoalMap* map) {
    auto it = goalListKeyMapCache.find(map);
    if (it == goalListKeyMapCache.end()) return;
    // A commit may still hold this list after it leaves the cache; the flag tells it to stop using
    // the stored pointers.
    it->second->live = false;
    goalListKeyMapCache.erase(it);
}

void mGoal::dropAllIdLists() {
    for (auto& [map, list] : goalListKeyMapCache)
        list->live = false;
    goalListKeyMapCache.clear();
}

void mGoal::commit(std::string_view actionId, int count, std::string_view targetId, GOAL_COMMIT_MODE mode) {
    const std::string_view t = targetKey(targetId);
    // Goals without a target see every commit of their action.
    if (t != DEFAULT_TARGET_ID) commitTarget(actionId, count, DEFAULT_TARGET_ID, mode);
    commitTarget(actionId, count, t, mode);
}

void mGoal::commitTarget(std::string_view actionId, int count, std::string_view target,
                         GOAL_COMMIT_MODE mode) {
    GoalMap* goals = getGoalList(actionId, target, false);
    if (!goals) return;
    // Held for the whole walk: listeners may drop it from the cache, never free it under us.
    const std::shared_ptr<IdList> list = idList(*goals);
    for (const IdList::Slot& slot : list->slots) {
        GoalRecordItem* item = slot.item;
        const db_d::goal_db* row = slot.row;
        // Once dropped, a list stays dropped, so each remaining slot is looked up afresh. Goals
        // removed meanwhile are skipped, and goals added meanwhile miss this commit because they
        // have no slot.
        if (!list->live) {
            // The registrations changed under this walk: find the goal again.
            goals = getGoalList(actionId, target, false);
            if (!goals) return;
            item = goals->get(slot.id);
            row = item ? db::get_goal_db_map().get(slot.id) : nullptr;
        }
        if (!item || !row) continue;
        // Taken before the counter changes, so a crossing can be seen in either direction. For a
        // "min" goal of 5, going from 4 to 5 reports done, and a RESET to 0 reports not done.
        const bool wasDone = done(item->commits, *row);
        item->commits = applyMode(item->commits, count, mode, slot.id);
        // Goals without user data still count and are saved, but send no events.
        if (item->userData) {
            // The owner outlives an unregistration made by a listener.
            const std::shared_ptr<const GoalUserData> owner = item->userData;
            // Worked out before any dispatch, because a listener may remove the item. From the
            // first dispatch on, neither item nor row is used again for this slot.
            const bool nowDone = done(item->commits, *row);
            if (nowDone != wasDone) {
                PooledEvent pooled;
                pooled.ev->isDone = nowDone;
                pooled.ev->userData = owner;
                pooled.ev->goalId.assign(slot.id);
                KVEventDispatcher::DispatchEventImm(BASE_MSG::GOAL_STATE_CHANGE, pooled.ev.get());
            }
            // Sent on each commit, even if the counter kept its value, and after the state change
            // when there is one.
            KVEventDispatcher::DispatchEventImm(BASE_MSG::GOAL_COMMIT_AMOUNT, owner.get());
        }
        saveRecord();
    }
}

// "min" is done at or above the value, "max" at or below it. A "max" goal of 3 is therefore done
// from a count of 0 and stops being done at 4. An unknown type is logged and counts as not done.
bool mGoal::done(int32_t commits, const db_d::goal_db& row) {
    if (row.type == "min") return commits >= row.value;
    if (row.type == "max") return commits <= row.value;
    plat::Log::error("can't find goal type {}", row.type);
    return false;
}

const GoalRecordItem* mGoal::registration(std::string_view goalId, const db_d::goal_db** rowOut) {
    const db_d::goal_db* row = db::get_goal_db(goalId);
    // Filled in even when no registration is found, so callers can still use the row's value. A
    // non-null result implies a non-null row, which isDone relies on.
    if (rowOut) *rowOut = row;
    if (!row) return nullptr;
    const GoalMap* goals = getGoalList(row->actionId, row->targetId, false);
    return goals ? goals->get(goalId) : nullptr;
}

bool mGoal::isDone(std::string_view goalId) {
    const db_d::goal_db* row = nullptr;
    const GoalRecordItem* item = registration(goalId, &row);
    return item && done(item->commits, *row);
}

int mGoal::getCurValue(std::string_view goalId) {
    const GoalRecordItem* item = registration(goalId, nullptr);
    return item ? item->commits : 0;
}

int mGoal::getDbValue(std::string_view goalId) {
    const db_d::goal_db* row = db::get_goal_db(goalId);
    return row ? row->value : 0;
}

int mGoal::getDeltaValue(std::string_view goalId) {
    const db_d::goal_db* row = nullptr;
    const GoalRecordItem* item = registration(goalId, &row);
    // Unregistered goals count as 0, so the full value remains. A value of 10 with 4 commits gives
    // 6, and with 13 commits gives -3. The subtraction is done in 64 bits, so opposite extremes
    // are clamped instead of overflowing.
    const int64_t v = (row ? int64_t{row->value} : 0) - (item ? item->commits : 0);
    return static_cast<int>(std::clamp(v, kIntMin, kIntMax));
}

float mGoal::getProgress(std::string_view goalId) {
    const db_d::goal_db* row = nullptr;
    const GoalRecordItem* item = registration(goalId, &row);
    // A value of zero or less can't serve as a divisor, so progress is then 0, whether or not the
    // goal is done.
    if (!row || row->value <= 0) return 0.0f;
    const float p = static_cast<float>(item ? item->commits : 0) / static_cast<float>(row->value);
    // 3 of 4 gives 0.75; counts past the value stay at 1 and negative ones at 0. The goal's type
    // plays no part here.
    return std::clamp(p, 0.0f, 1.0f);
}

bool mGoal::exists(std::string_view goalId) {
    // A registration whose table row is gone counts as not existing, because the row is needed to
    // find its action and target.
    return registration(goalId, nullptr) != nullptr;
}
