/*
 * Holds the player's item amounts and writes the whole bag back as JSON after each change. Reading
 * an amount or changing one starts with ensureStarted, which loads the save once and adds the
 * table rows it lacks, so the bag can be used before the component's first frame. The refill
 * module then updates the item before it is looked up. A change goes into the bag, is saved, may
 * be reported to the statistics and is announced last, so listeners find it already stored. They
 * run inside the call and may change the bag again before it returns.
 */
#include "progression/mItem.h"

#include <limits>
#include <memory>

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Pool.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"
#include "progression/mAutoIncreaseItem.h"
#include "services/GameStatistics.h"

namespace {

[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mItem::reset(); }), true);

const std::string& saveKey() {
    static const std::string k = mItem::SAVE_KEY;
    return k;
}
const std::string& poolKey() {
    static const std::string k = ItemChangeEvent::POOL_KEY;
    return k;
}

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();

int32_t clampInt(int64_t v) {
    return static_cast<int32_t>(v > kIntMax ? kIntMax : v < kIntMin ? kIntMin : v);
}

// A bag amount past the 32-bit range stops at its edge, with a warning.
int32_t saturate(int64_t v, std::string_view itemId, const char* op) {
    // v is 64-bit, so a sum or product arrives here whole: 2147483600 + 100 gives 2147483700,
    // which is logged and kept at 2147483647.
    if (v > kIntMax || v < kIntMin)
        plat::Log::warn("mItem.{}: amount of item {} out of range ({}), kept at {}", op, itemId, v,
                        clampInt(v));
    return clampInt(v);
}

// The statistics row of a reason, null below 0 or past the table.
const db_d::item_add_sub_statis_db* statisRow(int reason) {
    return db::get_item_add_sub_statis_db_arr().get(reason);
}

// Returns the pooled event on every path, a throwing listener included.
struct PooledEvent {
    // Owned by this guard for one delivery, so a change made by a listener fills an event of its
    // own and leaves this one alone.
    std::unique_ptr<ItemChangeEvent> ev = Pool::Inst().getByKey<ItemChangeEvent>(poolKey(), true);
    ~PooledEvent() { Pool::Inst().putByKey(poolKey(), std::move(ev)); }
};

} // namespace

void mItem::onCreated() {
    Inst = this;
}

void mItem::onStart() {
    ensureStarted();
}

void mItem::onDestroyed() {
    // A component created later has already put itself here and must stay reachable when this one
    // goes.
    if (Inst == this) Inst = nullptr;
}

void mItem::reset() {
    Inst = nullptr;
}

void mItem::ensureStarted() {
    if (started_) return;
    started_ = true;
    // Kept for later because checkItems has to run in both cases, which is also why it stands left
    // of the ||: with !ok first, a rejected save would skip the rebuild and an empty bag would be
    // written.
    const bool ok = loadRecord();
    // A rejected save is rebuilt from the table and written back whole.
    if (checkItems() || !ok) saveRecord();
}

bool mItem::loadRecord() {
    m_data.clear();
    const std::optional<std::string> text = FileRecord::getData(saveKey());
    // No text yet is a normal first run and counts as success; checkItems then fills the empty
    // bag.
    if (!text || text->empty()) return true;
    std::string error;
    if (!decodeBag(*text, m_data, error)) {
        plat::Log::error("mItem.loadRecord error:" + error);
        m_data.clear();
        return false;
    }
    return true;
}

bool mItem::checkItems() {
    bool added = false;
    for (const auto& e : db::get_item_db_map()) {
        // An id already in the bag keeps its amount, even 0: an item with initCount 50 that was
        // spent down to 0 is not topped up, while a row new to the table enters an old save with
        // its 50.
        if (m_data.contains(e.key)) continue;
        m_data.insert_or_assign(e.key, RecoreItemInfo{e.value.initCount, false});
        added = true;
    }
    return added;
}

void mItem::saveRecord() {
    encodeBag(m_data, saveBuf_);
    // The previous text's buffer comes back for the next encoding.
    FileRecord::swapData(saveKey(), saveBuf_);
}

void mItem::encodeBag(const Bag& bag, std::string& out) {
    out.clear();
    plat::appendJsonObject(out, bag, [](std::string& o, const auto& info) {
        o += "{\"amount\":";
        plat::appendJsonInt(o, info.amount);
        o += info.bRepeated ? ",\"bRepeated\":true}" : ",\"bRepeated\":false}";
    });
}

// Entries go into out one at a time, so after a failure it may hold those read before the bad one;
// loadRecord clears the bag again for that reason. A missing field is no failure: amount stays 0
// and bRepeated false.
bool mItem::decodeBag(std::string_view text, Bag& out, std::string& error) {
    out.clear();
    const std::optional<plat::Json> j = plat::tryParseJson(text);
    if (!j) {
        error = "not a JSON text";
        return false;
    }
    if (!j->is_object()) {
        error = "expected an object of items";
        return false;
    }
    for (const auto& [id, entry] : j->items()) {
        if (!entry.is_object()) {
            error = "item " + id + ": expected an object";
            return false;
        }
        RecoreItemInfo info;
        if (auto it = entry.find("amount"); it != entry.end()) {
            if (!it->is_number_integer()) {
                error = "item " + id + ": amount is not an integer";
                return false;
            }
            // Unsigned numbers are tested apart because a large one changes value as int64_t:
            // 18446744073709551615 would turn into -1 and pass. 3000000000 fails here, -5 is
            // accepted.
            const bool fits = it->is_number_unsigned()
                                  ? it->get<uint64_t>() <= static_cast<uint64_t>(kIntMax)
                                  : it->get<int64_t>() >= kIntMin && it->get<int64_t>() <= kIntMax;
            if (!fits) {
                error = "item " + id + ": amount out of range";
                return false;
            }
            info.amount = static_cast<int32_t>(it->get<int64_t>());
        }
        if (auto it = entry.find("bRepeated"); it != entry.end()) {
            if (!it->is_boolean()) {
                error = "item " + id + ": bRepeated is not a boolean";
                return false;
            }
            info.bRepeated = it->get<bool>();
        }
        out.insert_or_assign(id, info);
    }
    return true;
}

int mItem::getItemAmount(std::string_view itemId) {
    ensureStarted();
    if (mAutoIncreaseItem::Inst) mAutoIncreaseItem::Inst->refresh(itemId);
    const RecoreItemInfo* info = m_data.get(itemId);
    return info ? info->amount : 0;
}

void mItem::dispatchPooled(std::string_view itemId, int64_t lastCount, int64_t count,
                           const db_d::item_db* row, int reason) {
    PooledEvent pooled;
    ItemChangeEvent& ev = *pooled.ev;
    ev.uid = uid;
    ev.itemId.assign(itemId);
    ev.count = clampInt(count);
    ev.lastCount = clampInt(lastCount);
    ev.changeCount = clampInt(count - lastCount);
    ev.itemDb = row;
    ev.reason = reason;
    KVEventDispatcher::DispatchEventImm(BASE_MSG::ITEM_CHANGE, &ev);
}

bool mItem::addItem(std::string_view itemId, int count, int reason) {
    if (count <= 0) return false;
    ensureStarted();
    if (mAutoIncreaseItem::Inst) mAutoIncreaseItem::Inst->refresh(itemId);
    // Looked up once, after the refill: entries keep their place until the bag is reloaded.
    RecoreItemInfo* info = m_data.get(itemId);
    const int64_t a = info ? info->amount : 0;
    const db_d::item_db* row = db::get_item_db(itemId);
    // An id without a table row is turned away before anything is written. subItem and setItem
    // have no such test, so their events can carry a null itemDb.
    if (!row) return false;
    const int32_t next = saturate(a + count, itemId, "addItem");
    // Saved before the delivery, so a failing listener cannot lose the change.
    if (info)
        *info = RecoreItemInfo{next, false};
    else
        m_data.insert_or_assign(std::string(itemId), RecoreItemInfo{next, false});
    saveRecord();
    // Reported only for reasons whose row has bAddItem set, and with the amount really credited:
    // 2147483600 plus 100 reports 47.
    if (const auto* s = statisRow(reason); s && s->bAddItem)
        GameStatistics::statisOnAddItemAmount(std::string(itemId), clampInt(next - a),
                                              std::to_string(reason));
    dispatchPooled(itemId, a, next, row, reason);
    return false;
}

bool mItem::subItem(std::string_view itemId, int count, int reason) {
    if (count <= 0) return true;
    if (itemId.empty()) return false;
    // The refill is credited first, so it counts towards what can be spent. Past the next test a
    // is at least count, so next cannot fall below 0 and needs no clamping: 10 minus 4 leaves 6.
    const int64_t a = getItemAmount(itemId);
    if (a < count) return false;
    const int32_t next = static_cast<int32_t>(a - count);
    if (RecoreItemInfo* info = m_data.get(itemId))
        *info = RecoreItemInfo{next, false};
    else
        m_data.insert_or_assign(std::string(itemId), RecoreItemInfo{next, false});
    saveRecord();
    const db_d::item_db* row = db::get_item_db(itemId);
    if (const auto* s = statisRow(reason); s && !s->bAddItem)
        GameStatistics::statisOnSubItemAmount(std::string(itemId), count, std::to_string(reason));
    dispatchPooled(itemId, a, next, row, reason);
    return true;
}

void mItem::setItem(std::string_view itemId, int count) {
    if (count < 0 || itemId.empty()) return;
    const int64_t a = getItemAmount(itemId);
    if (count == a) return;
    m_data.insert_or_assign(std::string(itemId), RecoreItemInfo{count, false});
    saveRecord();
    // The one path with its own event.
    ItemChangeEvent ev;
    ev.uid = uid;
    ev.itemId = std::string(itemId);
    ev.count = count;
    ev.lastCount = clampInt(a);
    ev.changeCount = clampInt(count - a);
    ev.itemDb = db::get_item_db(itemId);
    ev.reason = 0;
    KVEventDispatcher::DispatchEventImm(BASE_MSG::ITEM_CHANGE, &ev);
}

void mItem::sellItem(std::string_view itemId, int count) {
    // Holding 7 and passing 0 sells 7, which pays 21 at a sellPrice of 3. With none held count
    // stays 0, subItem succeeds without a change and addItem ignores the payment of 0.
    if (count <= 0) count = getItemAmount(itemId);
    if (!subItem(itemId, count, ITEM_CHANGE_REASON::NONE)) return;
    const db_d::item_db* row = db::get_item_db_map().get(itemId);
    if (!row || row->sellItemId.empty()) return;
    // Copied because addItem runs listeners while the id is in use, and the row might not outlive
    // a table reload.
    const std::string pay = row->sellItemId;
    addItem(pay, saturate(int64_t{count} * row->sellPrice, pay, "sellItem"), ITEM_CHANGE_REASON::NONE);
}

void mItem::useItem(std::string_view, int) {}

bool mItem::enoughItem(std::string_view itemId, int count) {
    return count <= 0 || getItemAmount(itemId) >= count;
}

bool mItem::isOwned(std::string_view itemId) {
    return getItemAmount(itemId) > 0;
}

bool mItem::isItemRepeated(std::string_view itemId) {
    // Called for its side effects, the load and the refill, which must come before the lookup.
    // addItem, subItem and setItem write the flag back as false.
    getItemAmount(itemId);
    const RecoreItemInfo* info = m_data.get(itemId);
    return info && info->bRepeated;
}

std::vector<std::string> mItem::getItemByType(int type) {
    ensureStarted();
    std::vector<std::string> out;
    for (const auto& [id, info] : m_data) {
        // Amounts are taken as stored, without a refill, so an entry at 0 is left out until
        // something refreshes it.
        if (info.amount <= 0) continue;
        const db_d::item_db* row = db::get_item_db_map().get(id);
        if (row && row->type == type) out.push_back(id);
    }
    return out;
}

int mItem::getItemCountByType(int type) {
    return static_cast<int>(getItemByType(type).size());
}

std::vector<std::string> mItem::getAllItem(int type) {
    std::vector<std::string> out;
    for (const auto& e : db::get_item_db_map())
        if (e.value.type == type) out.push_back(e.key);
    return out;
}
