/*
 * Keeps the queue of statistics items in memory and mirrors it in storage as one JSON array of
 * texts. New items are appended, popItems moves the oldest into a numbered batch, and batchDone
 * drops that batch or returns it to the queue. Batches in flight stay in the stored text until
 * they are done, so after a restart during an upload their items load as waiting ones and are sent
 * again. The raw items, their encoded forms and the full text must change together.
 */
#include "sdk/KVStatisStorage.h"

#include "platform/data/Json.h"
#include "sdk/KVLog.h"
#include "sdk/KVStorageManager.h"

namespace KVSDK {

void KVStatisStorage::Init() {
    KVLog::logInfo(TAG, "KVStatisStorage Init");
    load();
}

std::string KVStatisStorage::encode(const std::string& item) {
    return plat::dumpJson(plat::Json(item));
}

// Extends the stored text in place instead of building it anew: "[]" loses its bracket, gets the
// item and is closed again. A size above 1 means an item is already there and a comma is needed.
// The text must already end in "]".
void KVStatisStorage::append(const std::string& item) {
    cacheList.push_back(item);
    cacheJson_.push_back(encode(item));
    text_.pop_back(); // the closing bracket
    if (text_.size() > 1) text_ += ',';
    text_ += cacheJson_.back();
    text_ += ']';
}

// Needed after a batch ends, since append can only add at the end. Batches in flight come first,
// then waiting items, the same order as in `all`.
void KVStatisStorage::rebuild() {
    std::size_t size = 2;
    for (const auto& [id, b] : inFlight_)
        for (const std::string& j : b.json)
            size += j.size() + 1;
    for (const std::string& j : cacheJson_)
        size += j.size() + 1;
    std::string text;
    text.reserve(size + size / 2); // room for the records that follow
    text += '[';
    auto add = [&text](const std::string& j) {
        if (text.size() > 1) text += ',';
        text += j;
    };
    for (const auto& [id, b] : inFlight_)
        for (const std::string& j : b.json)
            add(j);
    for (const std::string& j : cacheJson_)
        add(j);
    text += ']';
    text_ = std::move(text);
}

void KVStatisStorage::load() {
    cacheList.clear();
    cacheJson_.clear();
    text_ = "[]";
    const std::string text = KVStorageManager::getStorage(storageKey, "[]");
    std::string why;
    plat::ParseLimits limits;
    limits.maxBytes = kMaxStoredBytes;
    std::optional<plat::Json> json = plat::tryParseJson(text, limits, why);
    bool bad = false;
    if (!json) {
        KVLog::logError(TAG, "stored queue does not parse (" + why + "), starting empty");
        bad = true;
    } else if (!json->is_array()) {
        KVLog::logError(TAG, "stored queue is not an array, starting empty");
        bad = true;
    } else {
        for (const plat::Json& e : *json) {
            if (e.is_string())
                append(e.get<std::string>());
            else
                bad = true;
        }
        if (bad) KVLog::logError(TAG, "stored queue holds elements that are not texts, they are left out");
    }
    if (bad) {
        // The original text is copied under badKey before save overwrites it. Elements that are
        // texts have been kept in the queue.
        if (!KVStorageManager::setStorage(badKey, text))
            KVLog::logError(TAG, "cannot keep the unreadable queue");
        save();
    }
}

std::vector<std::string> KVStatisStorage::all() const {
    std::vector<std::string> out;
    for (const auto& [id, b] : inFlight_)
        out.insert(out.end(), b.items.begin(), b.items.end());
    out.insert(out.end(), cacheList.begin(), cacheList.end());
    return out;
}

void KVStatisStorage::save() const {
    // A failed save is only logged; the next one writes the whole queue again, including what was
    // missed.
    if (!KVStorageManager::setStorage(storageKey, text_)) KVLog::logError(TAG, "cannot save the queue");
}

void KVStatisStorage::saveItems(const std::vector<std::string>& items) {
    KVStatisStorage& self = Instance();
    for (const std::string& i : items)
        self.append(i);
    // One save for the whole list, as each save writes the full text.
    self.save();
}

void KVStatisStorage::saveItem(const std::string& item) {
    KVStatisStorage& self = Instance();
    self.append(item);
    self.save();
}

std::vector<std::string> KVStatisStorage::popItems(int32_t n, uint64_t* batchId) {
    KVStatisStorage& self = Instance();
    const std::size_t take = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), self.cacheList.size());
    std::vector<std::string> out(self.cacheList.begin(),
                                 self.cacheList.begin() + static_cast<std::ptrdiff_t>(take));
    // The id stays 0 when nothing is taken, and no batch is made.
    if (batchId) *batchId = 0;
    if (take == 0) return out;
    const uint64_t id = self.nextBatch_++;
    Batch& b = self.inFlight_[id];
    b.items = out;
    b.json.assign(self.cacheJson_.begin(), self.cacheJson_.begin() + static_cast<std::ptrdiff_t>(take));
    self.cacheList.erase(self.cacheList.begin(), self.cacheList.begin() + static_cast<std::ptrdiff_t>(take));
    self.cacheJson_.erase(self.cacheJson_.begin(),
                          self.cacheJson_.begin() + static_cast<std::ptrdiff_t>(take));
    if (batchId) *batchId = id;
    // The batch joins the end of the ones in flight, right where its items stood: the stored text
    // does not change.
    return out;
}

void KVStatisStorage::batchDone(uint64_t batchId, bool ok) {
    KVStatisStorage& self = Instance();
    auto it = self.inFlight_.find(batchId);
    // An unknown id is ignored, so reporting a batch twice has no further effect.
    if (it == self.inFlight_.end()) return;
    if (!ok) {
        // Failed items go behind those that arrived meanwhile: with A and B in flight and C
        // waiting, the queue becomes C, A, B.
        self.cacheList.insert(self.cacheList.end(), it->second.items.begin(), it->second.items.end());
        self.cacheJson_.insert(self.cacheJson_.end(), it->second.json.begin(), it->second.json.end());
    }
    self.inFlight_.erase(it);
    self.rebuild();
    self.save();
}

// Counts waiting items only, so uploadOnce doesn't count those already being sent.
int32_t KVStatisStorage::cacheNum() {
    return static_cast<int32_t>(Instance().cacheList.size());
}

std::vector<std::string> KVStatisStorage::storedItems() {
    return Instance().all();
}

} // namespace KVSDK
