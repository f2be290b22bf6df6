// The player's bag: one lasting amount per item id (currencies and every other item_db row).
// Every change is saved at once under "items_data", optionally reported to the statistics and
// announced as "ITEM_CHANGE" with a pooled ItemChangeEvent. Reading an amount first lets the
// refill module credit what has accrued.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "platform/data/OrderedMap.h"
#include "platform/scene/Component.h"

struct ITEM_ID {
    static constexpr const char* DIAMOND = "1";
    static constexpr const char* COIN = "2";
    static constexpr const char* ENERGY = "3";
    static constexpr const char* EXP = "4";
    static constexpr const char* UNLOCK = "5";
    static constexpr const char* QIANG_HUA_SHI = "13";
};

// Codes passed with every change; -1 means no reason. 7, 8 and 9 are unassigned.
struct ITEM_CHANGE_REASON {
    static constexpr int NONE = -1;
    static constexpr int SHOP_BUY = 0;
    static constexpr int TRY = 1;
    static constexpr int LEVEL = 2;
    static constexpr int ADV_GET = 3;
    static constexpr int DEBUG = 4;
    static constexpr int AUTO_INCREASE = 5;
    static constexpr int CDKEY = 6;
    static constexpr int BUY_ROLE = 10;
    static constexpr int BUY_UP = 11;
};

// One bag entry.
struct RecoreItemInfo {
    int32_t amount = 0;
    bool bRepeated = false;
};

// The payload of "ITEM_CHANGE", delivered as `ItemChangeEvent*`. Pooled: valid only during the
// delivery; copy what you need.
struct ItemChangeEvent {
    static constexpr const char* POOL_KEY = "ItemChangeEvent";

    std::string uid;
    std::string itemId;
    int32_t count = 0;     // the amount after the change
    int32_t lastCount = 0; // the amount before
    int32_t changeCount = 0;
    const db_d::item_db* itemDb = nullptr;
    int32_t reason = ITEM_CHANGE_REASON::NONE;
};

// What a reward grants or the reward pop-up shows.
struct ItemInfo {
    std::string itemId;
    int32_t count = 0;
    std::string reason;
};

struct showItemType {
    // The sender has already granted the items: the pop-up only shows them.
    static constexpr const char* ONLY_SHOW = "ONLY_SHOW";
};

class mItem : public plat::Component {
  public:
    using Bag = plat::OrderedMap<std::string, RecoreItemInfo>;

    static constexpr const char* SAVE_KEY = "items_data";

    static inline mItem* Inst = nullptr;

    // Copied into every change event.
    std::string uid;
    Bag m_data;

    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;

    // Refreshes the item's refill first; 0 when the id is not in the bag.
    int getItemAmount(std::string_view itemId);
    // Always false; callers never test it.
    bool addItem(std::string_view itemId, int count, int reason);
    // True when the bag held enough (and count was taken), or count <= 0.
    bool subItem(std::string_view itemId, int count, int reason);
    // Sets the amount outright: reason 0, no statistics.
    void setItem(std::string_view itemId, int count);
    // count <= 0 sells everything held; pays count x sellPrice of sellItemId.
    void sellItem(std::string_view itemId, int count);
    void useItem(std::string_view itemId, int count);
    bool enoughItem(std::string_view itemId, int count);
    bool isOwned(std::string_view itemId);
    bool isItemRepeated(std::string_view itemId);
    // The live bag.
    Bag& getAllItemInBag() { return m_data; }
    // Held ids (amount > 0) of that item type, in bag order.
    std::vector<std::string> getItemByType(int type);
    int getItemCountByType(int type);
    // Every item_db id of that type, in table order, held or not.
    static std::vector<std::string> getAllItem(int type);

    // Reads "items_data"; a bad text is logged and the bag starts empty. False on a bad text.
    bool loadRecord();
    // Adds every item_db row missing from the bag with its initCount; true when one was added.
    bool checkItems();
    void saveRecord();

    // The bag as its saved JSON text.
    static void encodeBag(const Bag& bag, std::string& out);
    static std::string encodeBag(const Bag& bag) {
        std::string s;
        encodeBag(bag, s);
        return s;
    }
    // Empty text with the reason in `error` when the text is not a valid bag.
    static bool decodeBag(std::string_view text, Bag& out, std::string& error);

    // Back to the state before creation (a new engine starts fresh).
    static void reset();

  private:
    // Runs the first-frame load when something reads the bag before it.
    void ensureStarted();
    void dispatchPooled(std::string_view itemId, int64_t lastCount, int64_t count, const db_d::item_db* row,
                        int reason);

    bool started_ = false;
    std::string saveBuf_;
};
