// Short user feedback: tips, the confirm dialog, item tips, full-screen flashes, flying icons,
// the banner picture, number pop-ups, the wait indicator while an asset loads and short effects.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Seams.h"
#include "platform/core/Math.h"

class Timer;
namespace plat {
class Template;
struct TextAsset;
} // namespace plat
namespace plat::ui {
class Component;
class Node;
} // namespace plat::ui

class mgrAlert {
  public:
    using Callback = std::function<void()>;
    using View = std::shared_ptr<plat::ui::Component>;

    static constexpr const char* POOL_ICON = "IconAnim";
    static constexpr const char* POOL_NUMBER = "number";
    static constexpr const char* LANG_NO_ENOUGH = "47";
    static constexpr const char* LANG_ITEM_GET = "48";
    static constexpr float DOWN_TEXT_TIME = 1.3f;

    // A pooled widget: the pools keep plain records, the widget lives in the UI tree.
    struct PooledView {
        View view;
    };

    // The target of coins flying to the currency bar; nothing sets it.
    static inline plat::Vec2 currencyWorldPos{};
    // The one banner picture, reused by every banner, and its pending removal.
    static inline View downTextIcon;
    static inline std::shared_ptr<Timer> downTextIconTimer;

    static void alertText(const std::string& text);
    static void alertFmtText(const std::string& fmt, const std::vector<std::string>& args);
    static void alertDialog(const std::string& desc, Callback onYes, Callback onNo);
    static void alertDialog(const std::string& desc, const std::string& title, Callback onYes, Callback onNo);
    static void alertNoEnough(const std::string& itemId);
    // "Received": the callback is never called.
    static void alertItemByText(const std::string& itemId, int count, const Callback& callback);
    template <class Item> static void alertItemByText(const Item& item, const Callback& callback) {
        alertItemByText(item.itemId, item.count, callback);
    }
    template <class Item>
    static void alertItemsByText(const std::vector<Item>* items, const Callback& callback) {
        if (!items) return;
        for (const Item& it : *items)
            alertItemByText(it, callback);
    }
    // The item screen for a suit (context: the suit id).
    static void alertSuit(const std::string& suitId);

    static void playBlackFlash(float time, Callback startDelayCallback);
    static void playPhotoFlash();
    static void alertUiEffect(const std::string& url, plat::Vec2 pos, float time);
    static void alertUiEffect(const std::string& url, plat::Vec3 pos, float time);
    static void alertEffect(const std::string& key, plat::Vec3 worldPos, float time);
    static void alertCoinToCurrency(float time, const plat::ui::Node* from, int count);
    static void alertCoinToCurrency(float time, plat::Vec2 from, int count);
    static void burstOutAndJumpTo(const std::string& url, float time, plat::Vec3 from, plat::Vec3 to,
                                  float scale, Callback callback);
    static void bezierTo(const std::string& url, float time, plat::Vec3 from, plat::Vec3 to, float scale,
                         Callback callback);
    static void alertDownText(int textIdx);
    static void alertItemTipIcon(const std::string& itemId, int amount, plat::Vec2 gPos);
    static void alertNumber(plat::Vec3 screenPos);
    static void alertWaitPrefab(const std::string& url, Callback callback);

    // Back to the start-of-process state (engine reset hook).
    static void reset();

  private:
    // The object template of a loaded asset key, or null when it is not in the cache.
    static std::shared_ptr<const plat::Template> cachedTemplate(const std::string& key);
    static inline std::map<std::string,
                           std::pair<std::weak_ptr<plat::TextAsset>, std::shared_ptr<const plat::Template>>>
        parsedTemplates;
    static void flash(plat::Color color, float in, float hold, float out, Callback atFull);
    // A flying icon from the pool (a new one when it is empty), picture set, scale and alpha 1.
    static std::unique_ptr<PooledView> takeIcon(const std::string& url);
};
