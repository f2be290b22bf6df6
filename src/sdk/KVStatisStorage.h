// The statistics queue, kept under "KVStatis_Storage_Key" in the SDK storage as a JSON array of
// item texts. Batches taken for upload stay stored, ahead of the waiting items, until their answer,
// so a process that dies mid-upload sends them again at its next start.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sdk/KVSingleton.h"

namespace KVSDK {

class KVStatisStorage : public KVSingleton<KVStatisStorage> {
  public:
    static constexpr const char* TAG = "Statis/KVStatisStorage";
    static constexpr const char* storageKey = "KVStatis_Storage_Key";
    // Where an unreadable stored queue is kept.
    static constexpr const char* badKey = "KVStatis_Storage_Key.bad";
    // Our own state may grow well past an outside text's limit while offline.
    static constexpr std::size_t kMaxStoredBytes = 64u << 20;

    void Init() override;

    static void saveItems(const std::vector<std::string>& items);
    static void saveItem(const std::string& item);
    // Takes the oldest min(n, count) waiting items; they stay stored as one batch in flight until
    // `batchDone`. `batchId` (when given) receives that batch's id.
    static std::vector<std::string> popItems(int32_t n, uint64_t* batchId = nullptr);
    // Success drops the batch; failure puts its items back once at the end of the queue.
    static void batchDone(uint64_t batchId, bool ok);
    // The waiting items (batches in flight not counted).
    static int32_t cacheNum();
    // The stored array: batches in flight in send order, then the waiting items.
    static std::vector<std::string> storedItems();

  private:
    void load();
    // Writes the stored text as it stands.
    void save() const;
    // Builds the stored text again from the encoded items (after a batch leaves the middle).
    void rebuild();
    std::vector<std::string> all() const;

    static std::string encode(const std::string& item);
    // Adds one item to the queue and to the end of the stored text, without touching the rest.
    void append(const std::string& item);

    std::vector<std::string> cacheList;
    std::vector<std::string> cacheJson_; // each item as its JSON string element, beside cacheList
    std::string text_ = "[]";            // the stored array, kept in step with the items
    struct Batch {
        std::vector<std::string> items, json;
    };
    std::map<uint64_t, Batch> inFlight_;
    uint64_t nextBatch_ = 1;
};

} // namespace KVSDK
