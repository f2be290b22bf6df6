/*
 * Credits items that refill with time, working from saved timestamps instead of a running timer.
 * Each item has a clock marking where its next interval starts; a refresh counts the whole
 * intervals since then, adds the gain to the bag up to the cap and moves the clock on.
 * ensureStarted loads the clocks and does the day top-up once, before the first refresh or on the
 * first frame, whichever comes first. Reading or filling the bag can call back into refresh, so
 * the shared lock_tag is held throughout that work.
 */
#include "progression/mAutoIncreaseItem.h"

#include <limits>

#include "core/FileRecord.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"

namespace {

// The comma expression lets a static initialiser register the hook; the value itself is never
// read.
[[maybe_unused]] const bool kResetHooked =
    (plat::Engine::addResetHook([] { mAutoIncreaseItem::reset(); }), true);

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// Holds the re-entry guard for a scope and puts back what it found.
struct Locked {
    // Initialised before the constructor body sets the flag, so it holds the outer state. A nested
    // guard puts back true, and only the outermost one puts back false.
    bool before = mAutoIncreaseItem::lock_tag;
    Locked() { mAutoIncreaseItem::lock_tag = true; }
    ~Locked() { mAutoIncreaseItem::lock_tag = before; }
};

const db_d::auto_increase_db* rowOf(std::string_view itemId) {
    return db::get_auto_increase_db_map().get(itemId);
}

int amountOf(std::string_view itemId) {
    // Without a bag the amount reads as 0.
    return mItem::Inst ? mItem::Inst->getItemAmount(itemId) : 0;
}

} // namespace

void mAutoIncreaseItem::onCreated() {
    Inst = this;
}

void mAutoIncreaseItem::onStart() {
    ensureStarted();
}

void mAutoIncreaseItem::onDestroyed() {
    // A newer instance may already have taken Inst, and it must not be cleared by the old one's
    // destruction.
    if (Inst == this) Inst = nullptr;
}

void mAutoIncreaseItem::reset() {
    Inst = nullptr;
    lock_tag = false;
}

void mAutoIncreaseItem::ensureStarted() {
    if (started_) return;
    // Set before any work, so a nested call returns at once instead of loading twice.
    started_ = true;
    // The start's own reads of the bag credit nothing: the top-up below decides.
    Locked locked;
    const int64_t now = Tools::nowSecond();

    m_data.clear();
    // A failed decode can leave the clocks read before the bad entry, so they are discarded
    // together.
    if (const auto text = FileRecord::getData(SAVE_KEY); text && !decodeClocks(*text, m_data)) m_data.clear();
    autoDayTime = now;
    if (const auto text = FileRecord::getData(TIME_KEY)) autoDayTime = Tools::safeParseLong(*text, now);

    // Rows without a saved clock start at now, so a newly added item earns nothing for time before
    // it existed.
    for (const auto& e : db::get_auto_increase_db_map())
        if (!m_data.contains(e.key)) m_data.insert_or_assign(e.key, AutoIncreaseData{now, 0});

    if (!Tools::isOneDay(autoDayTime, now)) {
        autoDayTime = now;
        if (!mItem::Inst) plat::Log::error("mAutoIncreaseItem: no item bag for the day top-up");
        for (const auto& e : db::get_auto_increase_db_map()) {
            if (!e.value.dayUpdate || !mItem::Inst) continue;
            const int64_t a = amountOf(e.key);
            const int64_t cap = getMaxCount(e.key);
            // Only the gap is added: 12 held with a cap of 30 adds 18. The int32 limit matters
            // when the held amount is negative and the cap is near the limit.
            if (a < cap) {
                mItem::Inst->addItem(e.key, static_cast<int>(std::min(cap - a, kIntMax)),
                                     ITEM_CHANGE_REASON::AUTO_INCREASE);
                // Restarting the clock stops the intervals before the top-up from being credited
                // again. Items already at their cap keep their old clock here.
                if (AutoIncreaseData* c = m_data.get(e.key)) c->time = now;
            }
        }
    }
    saveRecord();
}

void mAutoIncreaseItem::refresh(std::string_view itemId) {
    // Must come first: the refill's own bag reads arrive here, and going on would credit the same
    // intervals again.
    if (lock_tag) return;
    ensureStarted();
    AutoIncreaseData* clock = m_data.get(itemId);
    if (!clock) return;
    Locked locked;
    const std::string id(itemId);
    if (refreshOne(id, *clock)) saveRecord();
}

void mAutoIncreaseItem::refresh() {
    if (lock_tag) return;
    ensureStarted();
    Locked locked;
    bool moved = false;
    for (auto& [id, clock] : m_data)
        moved = refreshOne(id, clock) || moved;
    if (moved) saveRecord();
}

bool mAutoIncreaseItem::refreshOne(const std::string& itemId, AutoIncreaseData& clock) {
    const int64_t t = refreshItemTime(itemId, clock.time);
    if (t == clock.time) return false;
    // The grant's listeners may have added clocks: look the item up again.
    if (AutoIncreaseData* c = m_data.get(itemId)) c->time = t;
    return true;
}

int64_t mAutoIncreaseItem::refreshItemTime(std::string_view itemId, int64_t lastTime) {
    Locked locked;
    const int64_t now = Tools::nowSecond();
    // A clock at or ahead of now, as after the device time is set back, earns nothing and is left
    // as it is.
    if (lastTime >= now) return lastTime;
    const int64_t a = amountOf(itemId);
    const int64_t cap = getMaxCount(itemId);
    // A full item stores no time: its clock follows now, so the first interval is counted from the
    // latest refresh at which it was still full.
    if (a >= cap) return now;
    const db_d::auto_increase_db* row = rowOf(itemId);
    if (!row) return lastTime;
    // No interval, no refill (and nothing to divide by).
    if (row->increaseDelta <= 0) return lastTime;
    const int64_t delta = row->increaseDelta;
    if (now - lastTime < delta) return lastTime;

    // Whole intervals only. With lastTime 1000, now 1250 and a delta of 100, n is 2 and the clock
    // moves to 1200, so the remaining 50 seconds count toward the next gain.
    const int64_t n = (now - lastTime) / delta;
    const AutoIncreaseData* clock = m_data.get(itemId);
    const int64_t g = int64_t{row->increaseCount} + (clock ? clock->added : 0);
    int64_t gain = 0;
    const bool overflow = __builtin_mul_overflow(n, g, &gain);
    int64_t target = 0;
    const bool past = overflow || __builtin_add_overflow(a, gain, &target);
    int64_t newTime = 0;
    int64_t grant = 0;
    // After an overflow target means nothing, so the sign of g tells the direction: a positive
    // gain went past the cap, a negative one far below it.
    if (past ? g > 0 : target > cap) {
        if (past || target > kIntMax)
            plat::Log::warn("mAutoIncreaseItem: refill of item {} past the 32-bit range, kept at {}", itemId,
                            cap);
        // Reaching past the cap drops the spare time too. 29 held, a cap of 30 and a gain of 2
        // grant 1 and set the clock to now.
        newTime = now;
        grant = cap - a;
    } else {
        newTime = lastTime + n * delta;
        grant = past ? 0 : gain;
    }
    // A negative held amount can make the gap wider than int32, so the grant is limited before the
    // cast in addItem.
    if (grant > kIntMax) {
        plat::Log::warn("mAutoIncreaseItem: refill of item {} past the 32-bit range, kept at {}", itemId,
                        kIntMax);
        grant = kIntMax;
    }
    // Zero or negative gains add nothing to the bag, though the clock still moves.
    if (grant > 0 && mItem::Inst)
        mItem::Inst->addItem(itemId, static_cast<int>(grant), ITEM_CHANGE_REASON::AUTO_INCREASE);
    return newTime;
}

// A positive maxAmount wins; otherwise the cap is the number held of maxCheckItemId, so holding
// none of it means a cap of 0 and no refill. With neither, or without a row, the int32 maximum
// stands for no cap. During a refill the lock keeps the bag read here from starting another.
int mAutoIncreaseItem::getMaxCount(std::string_view itemId) {
    const db_d::auto_increase_db* row = rowOf(itemId);
    if (!row) return static_cast<int>(kIntMax);
    if (row->maxAmount > 0) return row->maxAmount;
    if (row->maxCheckItemId.empty()) return static_cast<int>(kIntMax);
    return amountOf(row->maxCheckItemId);
}

void mAutoIncreaseItem::resetTime(std::string_view itemId) {
    if (AutoIncreaseData* c = m_data.get(itemId)) c->time = Tools::nowSecond();
}

int64_t mAutoIncreaseItem::getNextTime(std::string_view itemId) {
    const AutoIncreaseData* c = m_data.get(itemId);
    if (!c) return 0;
    const db_d::auto_increase_db* row = rowOf(itemId);
    // Without a row the interval counts as 0 and the clock time itself is returned.
    return c->time + (row ? row->increaseDelta : 0);
}

int mAutoIncreaseItem::getIncreaseDelta(std::string_view itemId) {
    if (!m_data.contains(itemId)) return 0;
    const db_d::auto_increase_db* row = rowOf(itemId);
    return row ? row->increaseDelta : 0;
}

void mAutoIncreaseItem::saveRecord() {
    // Both keys are written together, so the saved clocks and the day marker describe the same
    // state.
    FileRecord::setData(SAVE_KEY, encodeClocks(m_data));
    FileRecord::setData(TIME_KEY, std::to_string(autoDayTime));
}

std::string mAutoIncreaseItem::encodeClocks(const plat::OrderedMap<std::string, AutoIncreaseData>& clocks) {
    plat::Json j = plat::Json::object();
    for (const auto& [id, c] : clocks)
        j[id] = plat::Json{{"time", c.time}, {"added", c.added}};
    return plat::dumpJson(j);
}

bool mAutoIncreaseItem::decodeClocks(std::string_view text,
                                     plat::OrderedMap<std::string, AutoIncreaseData>& out) {
    out.clear();
    const auto j = plat::tryParseJson(text);
    if (!j || !j->is_object()) return false;
    for (const auto& [id, e] : j->items()) {
        if (!e.is_object()) return false;
        AutoIncreaseData c;
        if (auto it = e.find("time"); it != e.end()) {
            if (!it->is_number_integer()) return false;
            // A value above the int64 maximum would turn negative in the signed read below, so it
            // is refused first.
            if (it->is_number_unsigned() &&
                it->get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()})
                return false;
            c.time = it->get<int64_t>();
        }
        if (auto it = e.find("added"); it != e.end()) {
            if (!it->is_number_integer()) return false;
            // An oversized unsigned value becomes 2147483648, which the next check refuses. Read
            // directly as signed, 18446744073709551615 would become -1 and pass.
            const int64_t v = it->is_number_unsigned() && it->get<uint64_t>() > uint64_t{kIntMax}
                                  ? kIntMax + 1
                                  : it->get<int64_t>();
            if (v > kIntMax || v < std::numeric_limits<int32_t>::min()) return false;
            c.added = static_cast<int32_t>(v);
        }
        out.insert_or_assign(id, c);
    }
    return true;
}
