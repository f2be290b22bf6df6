/*
 * Moves quests through their states and pays their rewards. accept stores a quest, registers its
 * goals with mGoal under the quest id and leaves it UPDATABLE, or COMMITABLE when it has no goals.
 * A goal that flips reaches onGoalStateChange, which calls finish once the quest's goals agree,
 * making it COMMITABLE or FAIL; commit then pays and ends in FINISHED, while cancel drops the
 * record. Announcements run listeners inside the call, and these may accept or cancel quests, so
 * ids are copied and records queried again afterwards.
 */
#include "progression/mQuest.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"
#include "progression/mGoal.h"
#include "services/GameStatistics.h"

namespace {

[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mQuest::reset(); }), true);

bool validType(int type) {
    return type >= 0 && type < mQuest::TYPE_COUNT;
}

// The reward count: the whole text as an integer, else 0.
int parseCount(const std::string& text, bool& ok) {
    int v = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts no plus sign, and p shows where it stopped: "100" gives 100, while "10x"
    // stops at the x and "+5" at the start, so both give 0 with ok false.
    auto [p, ec] = std::from_chars(text.data(), end, v);
    ok = ec == std::errc() && p == end && !text.empty();
    return ok ? v : 0;
}

} // namespace

void mQuest::reset() {
    Inst = nullptr;
}

void mQuest::onCreated() {
    Inst = this;
}

void mQuest::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}

void mQuest::onStart() {
    // Lists and saved records come first, since the loop below accepts only what the save lacks.
    // The goal listener is not in place during these accepts, but accept itself finishes a quest
    // whose goals are already met.
    prepareData();
    loadRecord();
    for (const auto& e : db::get_quest_db_map()) {
        const int type = e.value.type;
        if (type != static_cast<int>(QUEST_TYPE::MAIN) && type != static_cast<int>(QUEST_TYPE::ACHIEVEMENT))
            continue;
        if (!m_data.contains(e.key)) accept(e.key, true);
    }
    KVEventDispatcher::RegisterEvent(BASE_MSG::GOAL_STATE_CHANGE, this,
                                     [this](const std::any& a) { onGoalStateChange(a); });
    KVEventDispatcher::RegisterEvent(BASE_MSG::DAILY_SWITCH_ACTIVE, this, [this](const std::any&) {
        // A copy, since accept runs listeners and the loop must not depend on the member staying
        // unchanged. Passing true restarts daily quests that are already accepted or finished.
        const auto daily = m_allQuestWithType[static_cast<int>(QUEST_TYPE::DAILY)];
        for (const db_d::quest_db* row : daily)
            accept(row->id, true);
    });
}

const db_d::quest_db* mQuest::usableRow(std::string_view questId) {
    const db_d::quest_db* row = db::get_quest_db_map().get(questId);
    if (row && validType(row->type)) return row;
    // A bad id is logged once, however often it is looked up.
    if (std::find(loggedSkips_.begin(), loggedSkips_.end(), questId) == loggedSkips_.end()) {
        loggedSkips_.emplace_back(questId);
        if (!row)
            plat::Log::warn("mQuest: quest [{}] has no row in quest_db, skipped", questId);
        else
            plat::Log::warn("mQuest: quest [{}] has type {} outside 0..3, skipped", questId, row->type);
    }
    return nullptr;
}

void mQuest::prepareData() {
    for (auto& list : m_allQuestWithType)
        list.clear();
    for (const auto& e : db::get_quest_db_map()) {
        if (!validType(e.value.type)) {
            usableRow(e.key);
            continue;
        }
        m_allQuestWithType[e.value.type].push_back(&e.value);
    }
    // Stable, so quests with equal order keep their table order.
    for (auto& list : m_allQuestWithType)
        std::stable_sort(list.begin(), list.end(), [](const db_d::quest_db* a, const db_d::quest_db* b) {
            return sort_db_by_order(*a, *b) < 0;
        });
}

void mQuest::loadRecord() {
    m_data.clear();
    const std::optional<std::string> text = FileRecord::getData(SAVE_KEY);
    if (!text || text->empty()) return;
    const std::optional<plat::Json> j = plat::tryParseJson(*text);
    if (!j || !j->is_object()) return;
    // Filled on the side and moved in at the end, so a malformed entry leaves the record empty
    // instead of half read. An unknown state is milder: only that quest is dropped, and onStart
    // accepts it anew if it is a main quest or an achievement.
    Record rec;
    for (const auto& [id, entry] : j->items()) {
        if (!entry.is_object()) return;
        QuestRecordItem item;
        if (auto it = entry.find("state"); it != entry.end()) {
            if (!it->is_number_integer()) return;
            const bool huge = it->is_number_unsigned() && it->get<uint64_t>() > uint64_t{INT64_MAX};
            const int64_t s = huge ? INT64_MAX : it->get<int64_t>();
            if (s < 0 || s > static_cast<int64_t>(QUEST_STATE::FINISHED)) {
                plat::Log::warn("mQuest.loadRecord: quest [{}] has unknown state {}, dropped", id,
                                it->dump());
                continue;
            }
            item.state = static_cast<QUEST_STATE>(s);
        }
        if (auto it = entry.find("first"); it != entry.end()) {
            if (!it->is_boolean()) return;
            item.first = it->get<bool>();
        }
        rec.insert_or_assign(id, item);
    }
    m_data = std::move(rec);
}

std::string mQuest::encodeRecord(const Record& record) {
    plat::Json j = plat::Json::object();
    for (const auto& [id, item] : record)
        j[id] = plat::Json{{"state", static_cast<int32_t>(item.state)}, {"first", item.first}};
    return plat::dumpJson(j);
}

void mQuest::saveRecord() {
    FileRecord::setData(SAVE_KEY, encodeRecord(m_data));
}

QuestRecordItem* mQuest::query(std::string_view questId) {
    // Points into m_data, so a change made through it still needs saveRecord, and it must be
    // fetched anew after a dispatch, which may have erased the entry.
    return m_data.get(questId);
}

bool mQuest::isAccept(std::string_view questId) {
    return m_data.contains(questId);
}

bool mQuest::isUpdatable(std::string_view questId) {
    const QuestRecordItem* r = query(questId);
    return r && r->state == QUEST_STATE::UPDATABLE;
}

bool mQuest::isCommitable(std::string_view questId) {
    const QuestRecordItem* r = query(questId);
    return r && r->state == QUEST_STATE::COMMITABLE;
}

bool mQuest::isFinish(std::string_view questId) {
    const QuestRecordItem* r = query(questId);
    return r && r->state == QUEST_STATE::FINISHED;
}

void mQuest::announce(QUEST_STATE state, const db_d::quest_db* row) {
    QuestStateChangeEvent ev;
    ev.state = state;
    ev.questDb = row;
    KVEventDispatcher::DispatchEventImm(BASE_MSG::QUEST_STATE_CHANGE, &ev);
}

void mQuest::unregisterGoals(const db_d::quest_db& row) {
    // A copy: a listener may reload the tables.
    const std::vector<std::string> goals = row.goals;
    for (const std::string& g : goals)
        mGoal::unregister(g);
}

bool mQuest::allGoalsDone(const db_d::quest_db& row) {
    for (const std::string& g : row.goals)
        if (!mGoal::isDone(g)) return false;
    return true;
}

bool mQuest::accept(std::string_view questId, bool coverBefore) {
    const db_d::quest_db* row = db::get_quest_db(questId);
    if (!row) return false;
    if (!validType(row->type)) {
        usableRow(questId);
        return false;
    }
    bool first = true;
    if (QuestRecordItem* old = query(questId)) {
        if (!coverBefore) return false;
        unregisterGoals(*row);
        if (row->goals.empty()) plat::Log::error("任务[{}]目标为空，请检查配置表", questId);
        // Turns false when a FINISHED quest is accepted again and stays false on later restarts,
        // because the old value is carried along.
        first = old->state == QUEST_STATE::FINISHED ? false : old->first;
    }
    const std::string id(questId);
    const GoalUserData owner{GOAL_TYPE::QUEST, id};
    for (const std::string& g : row->goals)
        mGoal::registerGoal(g, &owner);
    const QUEST_STATE state = row->goals.empty() ? QUEST_STATE::COMMITABLE : QUEST_STATE::UPDATABLE;
    // Stored before the announcement, so a listener asking about the quest sees the new state;
    // saved after it, so changes listeners make to the record are in the text too.
    m_data.insert_or_assign(id, QuestRecordItem{state, first});
    announce(state, row);
    saveRecord();
    // Goals already met (kept from another quest, or "max" goals) never flip again: finish now.
    if (state == QUEST_STATE::UPDATABLE && isUpdatable(id) && allGoalsDone(*row)) finish(id, true);
    return true;
}

void mQuest::onGoalStateChange(const std::any& payload) {
    const auto* const* pe = std::any_cast<GoalStateChangeEvent*>(&payload);
    if (!pe || !*pe || !(*pe)->userData) return;
    const GoalStateChangeEvent& e = **pe;
    if (e.userData->type != GOAL_TYPE::QUEST) return;
    // Copies: finishing unregisters goals and may reach nested commits.
    const std::string questId = e.userData->data;
    const std::string goalId = e.goalId;
    const bool isDone = e.isDone;
    if (!isUpdatable(questId)) return;
    const db_d::quest_db* row = usableRow(questId);
    if (!row) return;
    // The flipped goal's state is known from the event, so only the others are asked. With three
    // goals, the last flip to done finds the other two done and finishes the quest; if one is
    // still open, nothing happens yet. A quest whose single goal is "max" 3 fails when the counter
    // goes from 3 to 4.
    for (const std::string& g : row->goals) {
        if (g == goalId) continue;
        if (mGoal::isDone(g) != isDone) return;
    }
    finish(questId, isDone);
}

void mQuest::finish(std::string_view questId, bool isDone) {
    QuestRecordItem* rec = query(questId);
    if (!rec || rec->state != QUEST_STATE::UPDATABLE) return;
    const db_d::quest_db* row = usableRow(questId);
    if (!row) return;
    const std::string id(questId);
    if (isDone) {
        // Changed before any dispatch: a nested goal change then finds the quest no longer
        // UPDATABLE and stops, so it is not finished twice.
        rec->state = QUEST_STATE::COMMITABLE;
        if (row->statistics > 0)
            GameStatistics::statisCommonEvent(std::to_string(row->statistics),
                                              std::to_string(QUEST_STATISTICS_STATE::FINISHED), "0");
        // Sent whatever the quest's type, with that type as payload, so listeners have to filter.
        // The payload must stay a plain int, because std::any_cast matches only the exact type.
        KVEventDispatcher::DispatchEventImm(BASE_MSG::DAILY_QUEST_FINISHED, static_cast<int>(row->type));
    } else {
        rec->state = QUEST_STATE::FAIL;
    }
    // A listener may have moved the quest meanwhile; announce what it is now.
    const QuestRecordItem* now = query(id);
    const QUEST_STATE state = now ? now->state : QUEST_STATE::NONE;
    unregisterGoals(*row);
    announce(state, row);
    saveRecord();
}

std::vector<ItemInfo> mQuest::commit(std::string_view questId, bool bFree) {
    if (!query(questId)) return {};
    const db_d::quest_db* row = usableRow(questId);
    if (!row) return {};
    const std::string id(questId);
    // An open quest is settled first. bFree counts it as done; without bFree, a quest with an
    // unmet goal goes to FAIL here and the next test ends the call.
    if (isUpdatable(id)) finish(id, bFree || allGoalsDone(*row));
    if (!isCommitable(id)) return {};
    // The reward is a pair of item id and count, such as "2" and "100". A list of another length
    // pays nothing, yet the quest still becomes FINISHED.
    if (row->quest_reward.size() == 2) {
        const std::string itemId = row->quest_reward[0];
        bool numeric = false;
        const int count = parseCount(row->quest_reward[1], numeric);
        if (!numeric)
            plat::Log::warn("mQuest.commit: quest [{}] reward count \"{}\" is not a number", id,
                            row->quest_reward[1]);
        Seams::Panel_gongxihuode(ItemInfo{itemId, count, showItemType::ONLY_SHOW}, nullptr);
        if (mItem::Inst) mItem::Inst->addItem(itemId, count, ITEM_CHANGE_REASON::NONE);
    }
    // Looked up again because addItem announces its change, and a listener may have cancelled the
    // quest.
    QuestRecordItem* rec = query(id);
    if (!rec) return {};
    rec->state = QUEST_STATE::FINISHED;
    if (row->statistics > 0)
        GameStatistics::statisCommonEvent(std::to_string(row->statistics),
                                          std::to_string(QUEST_STATISTICS_STATE::COMMIT), "0");
    saveRecord();
    announce(QUEST_STATE::FINISHED, row);
    return {};
}

void mQuest::cancel(std::string_view questId) {
    if (!query(questId)) return;
    // Copied because questId may view the map's own key, which erase destroys. Erasing comes
    // before the announcement, so listeners already find the quest not accepted.
    const std::string id(questId);
    m_data.erase(id);
    if (const db_d::quest_db* row = usableRow(id)) {
        unregisterGoals(*row);
        announce(QUEST_STATE::NONE, row);
    }
    saveRecord();
}

void mQuest::finishQuest(std::string_view questId) {
    const QuestRecordItem* rec = query(questId);
    if (!rec) {
        plat::Log::warn("mQuest.finishQuest 未接此任务[{}]", questId);
        return;
    }
    if (rec->state == QUEST_STATE::COMMITABLE || rec->state == QUEST_STATE::FINISHED) return;
    const db_d::quest_db* row = usableRow(questId);
    if (!row) return;
    const std::vector<std::string> goals = row->goals;
    // No state is set here: each goal is committed with its own value, which meets "min" and "max"
    // alike, and a resulting flip reaches finish through onGoalStateChange. Other goals registered
    // for the same action and target get the commit as well.
    for (const std::string& g : goals)
        if (const db_d::goal_db* goal = db::get_goal_db(g))
            mGoal::commit(goal->actionId, goal->value, goal->targetId, GOAL_COMMIT_MODE::RESET);
}

std::vector<std::string> mQuest::getQuestByType(int questType, int gid) {
    std::vector<std::string> out;
    for (const db_d::quest_db* row : getQuestDbByType(questType, gid))
        out.push_back(row->id);
    return out;
}

std::vector<const db_d::quest_db*> mQuest::getQuestDbByType(int questType, int gid) {
    std::vector<const db_d::quest_db*> out;
    // Walks the record, not the table, so only accepted quests are returned, in record order;
    // getAllQuest covers the whole table. A gid of -1 matches every group.
    for (const auto& [id, rec] : m_data) {
        const db_d::quest_db* row = usableRow(id);
        if (!row || row->type != questType) continue;
        if (gid != -1 && row->gid != gid) continue;
        out.push_back(row);
    }
    return out;
}

std::vector<std::string> mQuest::getAllQuest(int questType, int gid) {
    std::vector<std::string> out;
    for (const auto& e : db::get_quest_db_map())
        if (e.value.type == questType && (gid == -1 || e.value.gid == gid)) out.push_back(e.key);
    return out;
}

namespace {
// The quest's goal row at that index, or null.
const db_d::goal_db* goalAt(const db_d::quest_db* row, int goalIndex) {
    // A negative or too large index gives null, which the getters below turn into 0.
    if (!row || goalIndex < 0 || static_cast<size_t>(goalIndex) >= row->goals.size()) return nullptr;
    return db::get_goal_db(row->goals[static_cast<size_t>(goalIndex)]);
}
} // namespace

int mQuest::getCurValue(std::string_view questId, int goalIndex) {
    // -1 marks a quest that is not in progress, whose goals finish has unregistered; 0 can be a
    // real count or a bad index.
    if (!isUpdatable(questId)) return -1;
    const db_d::goal_db* g = goalAt(usableRow(questId), goalIndex);
    return g ? mGoal::getCurValue(g->id) : 0;
}

int mQuest::getDbValue(std::string_view questId, int goalIndex) {
    const db_d::goal_db* g = goalAt(usableRow(questId), goalIndex);
    return g ? g->value : 0;
}

int mQuest::getDeltaValue(std::string_view questId, int goalIndex) {
    if (!isUpdatable(questId)) return -1;
    const db_d::goal_db* g = goalAt(usableRow(questId), goalIndex);
    return g ? mGoal::getDeltaValue(g->id) : 0;
}

float mQuest::getProgress(std::string_view questId, int goalIndex) {
    if (!isUpdatable(questId)) return 0.0f;
    const db_d::goal_db* g = goalAt(usableRow(questId), goalIndex);
    return g ? mGoal::getProgress(g->id) : 0.0f;
}

bool mQuest::hasCommitQuest(int questType) {
    for (const db_d::quest_db* row : getQuestDbByType(questType, -1))
        if (isCommitable(row->id)) return true;
    return false;
}

bool mQuest::isAllFinish(int questType) {
    // Only accepted quests are looked at, so with none of that type the answer is true. A quest in
    // FAIL makes it false.
    for (const db_d::quest_db* row : getQuestDbByType(questType, -1))
        if (!isFinish(row->id)) return false;
    return true;
}

int mQuest::sort_db_by_order(const db_d::quest_db& a, const db_d::quest_db& b) {
    return a.order - b.order;
}

int mQuest::sort_quest_db_by_state(const db_d::quest_db& a, const db_d::quest_db& b) {
    const QuestRecordItem* ra = query(a.id);
    const QuestRecordItem* rb = query(b.id);
    if (!ra || !rb) {
        // Unaccepted quests go last, by order.
        if (ra) return -1;
        if (rb) return 1;
        return sort_db_by_order(a, b);
    }
    const QUEST_STATE sa = ra->state, sb = rb->state;
    // Equal states are settled here, so the later tests can take them as different. The result is
    // COMMITABLE, UPDATABLE, other states such as FAIL, then FINISHED: a COMMITABLE quest with
    // order 9 comes before an UPDATABLE one with order 1.
    if (sa == sb) return sort_db_by_order(a, b);
    if (sa == QUEST_STATE::COMMITABLE) return -1;
    if (sb == QUEST_STATE::COMMITABLE) return 1;
    if (sa == QUEST_STATE::UPDATABLE) return -1;
    if (sa == QUEST_STATE::FINISHED) return 1;
    if (sb == QUEST_STATE::UPDATABLE) return 1;
    if (sb == QUEST_STATE::FINISHED) return -1;
    return sort_db_by_order(a, b);
}

int mQuest::sort_quest_db_by_state(std::string_view questId1, std::string_view questId2) {
    const db_d::quest_db* a = usableRow(questId1);
    const db_d::quest_db* b = usableRow(questId2);
    if (!a || !b) {
        // Skipped quests go last.
        if (a) return -1;
        if (b) return 1;
        return 0;
    }
    return sort_quest_db_by_state(*a, *b);
}
