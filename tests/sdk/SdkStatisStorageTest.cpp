/*
 * Checks the persistent queue that holds statistics records until the service has answered for
 * them. Items are saved as texts in one JSON array, popped in batches and settled by batchDone,
 * which deletes a batch on success and moves it to the end on failure. The tests look both at the
 * queue's own answers and at the raw stored text, and use a fresh engine on the same folder to
 * stand for a restart.
 */
#include <gtest/gtest.h>

#include "sdk/KVStatisStorage.h"
#include "sdk/KVStorageManager.h"
#include "sdk/SdkFixture.h"

using KVSDK::KVStatisStorage;
using KVSDK::KVStorageManager;
using Items = std::vector<std::string>;

// Openings of the expected log lines; they are matched as prefixes, so a line may go on with
// details.
constexpr const char* kNoParse = "stored queue does not parse";
constexpr const char* kNotArray = "stored queue is not an array";
constexpr const char* kNotText = "stored queue holds elements that are not texts";

namespace {

class SdkStatisStorage : public nwtest::SdkFixture {
  protected:
    // rfind with position 0 can match only at the start of the text, which makes it a prefix test.
    bool anyLineStartsWith(const std::string& prefix) const {
        for (const std::string& t : log.texts())
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Reads the raw JSON from storage, including batches still in flight.
    static std::string stored() { return KVStorageManager::getStorage(KVStatisStorage::storageKey, ""); }
};

TEST_F(SdkStatisStorage, QueueSurvivesAFreshEngineOnTheSameFolder) {
    KVStatisStorage::saveItem("a");
    KVStatisStorage::saveItems({"b", "c"});
    EXPECT_EQ(stored(), R"(["a","b","c"])");
    resetSdkEngine();
    EXPECT_EQ(KVStatisStorage::cacheNum(), 3);
    EXPECT_EQ(KVStatisStorage::popItems(2), (Items{"a", "b"}));
    EXPECT_EQ(KVStatisStorage::cacheNum(), 1);
    // A count of zero or below takes nothing.
    EXPECT_EQ(KVStatisStorage::popItems(0), Items{});
    EXPECT_EQ(KVStatisStorage::popItems(-3), Items{});
}

TEST_F(SdkStatisStorage, BatchInFlightStaysStoredUntilItsAnswer) {
    KVStatisStorage::saveItems({"a", "b", "c", "d"});
    uint64_t first = 0, second = 0;
    EXPECT_EQ(KVStatisStorage::popItems(2, &first), (Items{"a", "b"}));
    EXPECT_EQ(KVStatisStorage::popItems(1, &second), (Items{"c"}));
    // Four saved, two and one in flight: the count covers just the item still waiting.
    EXPECT_EQ(KVStatisStorage::cacheNum(), 1);
    KVStatisStorage::saveItem("e");
    EXPECT_EQ(stored(), R"(["a","b","c","d","e"])");
    KVStatisStorage::batchDone(first, false);
    // The failed batch moves behind "e", while "c" is still in flight and keeps its place.
    EXPECT_EQ(stored(), R"(["c","d","e","a","b"])");
    KVStatisStorage::batchDone(second, true);
    KVStatisStorage::batchDone(second, false); // a second answer changes nothing
    EXPECT_EQ(stored(), R"(["d","e","a","b"])");
    EXPECT_EQ(KVStatisStorage::cacheNum(), 4);
}

TEST_F(SdkStatisStorage, ItemsAddedAfterAnswersAndReloadsExtendTheStoredArray) {
    // Spaces, a line break and an escaped character, all valid JSON. The next save writes the
    // array back compactly, with the character as plain UTF-8.
    KVStorageManager::setStorage(KVStatisStorage::storageKey, " [ \"a\" ,\n\"\\u4e2d\\\"\" ] ");
    resetSdkEngine();
    KVStatisStorage::saveItem("b");
    EXPECT_EQ(stored(), "[\"a\",\"\xe4\xb8\xad\\\"\",\"b\"]");
    uint64_t first = 0, second = 0;
    KVStatisStorage::popItems(1, &first);
    KVStatisStorage::popItems(1, &second);
    // The second batch fails while the first is still out, so its item goes behind "b" and "a"
    // stays in front.
    KVStatisStorage::batchDone(second, false);
    KVStatisStorage::saveItem("c");
    EXPECT_EQ(stored(), "[\"a\",\"b\",\"\xe4\xb8\xad\\\"\",\"c\"]");
    KVStatisStorage::batchDone(first, true);
    uint64_t rest = 0;
    KVStatisStorage::popItems(3, &rest);
    KVStatisStorage::batchDone(rest, true);
    EXPECT_EQ(stored(), "[]");
    // The first item after the array was emptied must not be preceded by a comma.
    KVStatisStorage::saveItem("d");
    EXPECT_EQ(stored(), R"(["d"])");
}

TEST_F(SdkStatisStorage, AQueuePastOneMebibyteIsReadWhole) {
    const Items items(12000, std::string(100, 'q'));
    KVStatisStorage::saveItems(items);
    // Each item takes 103 bytes with its quotes and comma, so 12000 make about 1.24 million, above
    // the 1048576 of a mebibyte.
    ASSERT_GT(stored().size(), std::size_t{1} << 20);
    resetSdkEngine();
    EXPECT_EQ(KVStatisStorage::popItems(20000), items);
    EXPECT_EQ(KVStorageManager::getStorage(KVStatisStorage::badKey, ""), "");
}

TEST_F(SdkStatisStorage, ProcessDyingMidUploadFindsTheBatchAgain) {
    KVStatisStorage::saveItems({"a", "b", "c"});
    EXPECT_EQ(KVStatisStorage::popItems(2), (Items{"a", "b"}));
    resetSdkEngine();
    // What is in flight is known only to the running engine, so after a restart the batch counts
    // as waiting again, in its old place.
    EXPECT_EQ(KVStatisStorage::cacheNum(), 3);
    EXPECT_EQ(KVStatisStorage::popItems(5), (Items{"a", "b", "c"}));
}

TEST_F(SdkStatisStorage, UnreadableStoredQueuesAreKeptAsideAndLogged) {
    struct Case {
        const char* text;
        Items queue;
        bool keptAside;
        const char* error;
    };
    // In the mixed array the texts "a" and "c" are still queued, yet the whole original is kept
    // aside. An empty store is a normal empty queue and logs no error.
    const std::vector<Case> cases = {
        {R"(["a","b"])", {"a", "b"}, false, ""},
        {"", {}, false, ""},
        {R"(["a",)", {}, true, kNoParse},
        {R"({"a":"b"})", {}, true, kNotArray},
        {"\"a\"", {}, true, kNotArray},
        {R"(["a",1,null,["b"],"c"])", {"a", "c"}, true, kNotText},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
         "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
         {},
         true,
         kNoParse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        resetSdkEngine();
        // Storage outlives the engine, so a text kept aside by the previous case has to be
        // cleared.
        KVStorageManager::setStorage(KVStatisStorage::badKey, "");
        // Set before the first use of the queue, which is when the fresh engine reads it.
        KVStorageManager::setStorage(KVStatisStorage::storageKey, c.text);
        EXPECT_EQ(KVStatisStorage::popItems(10), c.queue);
        EXPECT_EQ(KVStorageManager::getStorage(KVStatisStorage::badKey, ""), c.keptAside ? c.text : "");
        if (*c.error) {
            EXPECT_TRUE(anyLineStartsWith(std::string("KVSDK/Statis/KVStatisStorage: ") + c.error));
        }
    }
}

} // namespace
