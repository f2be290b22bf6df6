// The process-wide event bus: handlers per event id under an owner, immediate or queued delivery.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/GQueue.h"
#include "core/IEventListener.h"

using EventHandler = std::function<void(const std::any&)>;

// Static calls forward to the single Dispatcher that dispatcher() hands out, so callers need no
// reference of their own. An owner registers a handler for an id; DispatchEventImm then runs it
// before returning, while DispatchEvent leaves the event for the next Update. The owner need not
// unregister before it dies, as its token tells the bus.
class KVEventDispatcher {
  public:
    // The common owner: always valid.
    class CommonLisener : public IEventListener {
      public:
        // The common handlers thus end only by removal or with the bus.
        bool isListenerValid() const override { return true; }
    };

    // One bus with its own lists, queues and locks. It does not own the listeners: it keeps a raw
    // pointer beside a token that expires with the owner, and it unlinks nodes only when no walk
    // of their list is running.
    class Dispatcher {
      public:
        // True leaves both mutexes untouched, which holds only while one thread uses the bus;
        // false locks around queueing and delivery.
        explicit Dispatcher(bool isSync);
        // m_lastList and the common nodes point into this object, so it must not be duplicated.
        Dispatcher(const Dispatcher&) = delete;
        Dispatcher& operator=(const Dispatcher&) = delete;

        // A null listener or empty handler is refused with a warning. Registering twice is not
        // detected: the handler then runs twice per event.
        void RegisterEvent(std::string_view eventId, IEventListener* listener, EventHandler handler);
        void RegisterCommonEvent(std::string_view eventId, EventHandler handler);
        // Stops the first node of the owner in every event list; later nodes of the owner stay.
        void RemoveEvent(const IEventListener* listener);
        // All common handlers share Instance as owner, so one call stops at most one of them per
        // event id.
        void RemoveCommonEvent();
        // The payload's type is a contract between sender and handlers: a throwing any_cast to the
        // wrong type is logged and ends that delivery.
        void DispatchEventImm(std::string_view eventId, const std::any& data = {});
        // Takes the payload by value because it must live until Update.
        void DispatchEvent(std::string_view eventId, std::any data = {});
        // Delivers everything queued before this call; events queued meanwhile wait for the next one.
        void Update();

        // Live (not stopped) handlers of an event.
        int handlerCount(std::string_view eventId) const;
        // Events that a running Update has already taken over are no longer counted.
        int queuedCount() const { return m_Events.size(); }

        CommonLisener Instance;
        const bool isSync;

      private:
        struct EventNode {
            bool stoped = false;
            // Not owned; to be called only after the token check, and null once a walk has dropped
            // the node.
            const IEventListener* listener = nullptr;
            std::weak_ptr<const void> token;
            EventHandler handler;
        };
        struct EventList {
            // In registration order, which is also the order of delivery. Held by pointer so that
            // a node stays put when the vector grows.
            std::vector<std::unique_ptr<EventNode>> nodes;
            // How many walks of this list are nested right now; above 0 nothing may be erased.
            int walking = 0;
            bool dirty = false;
        };
        // With is_transparent here and std::equal_to<> in the map, find accepts a string_view
        // without building a string.
        struct StrHash {
            using is_transparent = void;
            size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
        };
        using Queued = std::pair<std::string, std::any>;

        // In locked mode the caller must already hold the listener lock.
        void HandleEvent(std::string_view eventId, const std::any& data);
        EventList* findList(std::string_view eventId);
        std::unique_lock<std::recursive_mutex> lockListeners();

        // Entries must not be erased: m_lastId and m_lastList point into them. Growth is harmless,
        // as a rehash moves no element.
        std::unordered_map<std::string, EventList, StrHash, std::equal_to<>> m_EventListeners;
        // The list of the last delivered event (its key is the map's own string).
        std::string_view m_lastId;
        EventList* m_lastList = nullptr;
        // With 127 events waiting, the next enqueue first grows the ring from 128 to 192 slots.
        GQueue<Queued> m_Events{128, true};
        // The batch being delivered; it is drained before Update ends, so the next swap hands the
        // senders an empty queue.
        GQueue<Queued> m_EventsMid{128, true};
        std::mutex m_LockObject;
        // Recursive because handlers run with it held and may register, remove or send on the same
        // thread.
        std::recursive_mutex m_ListenerLock;
        bool m_updating = false;
    };

    // The application's bus, created in unlocked mode on first use.
    static Dispatcher& dispatcher();
    // Replaces the bus by a fresh one (engine reset between tests).
    static void reset();

    static void RegisterEvent(std::string_view eventId, IEventListener* listener, EventHandler handler) {
        dispatcher().RegisterEvent(eventId, listener, std::move(handler));
    }
    static void RegisterCommonEvent(std::string_view eventId, EventHandler handler) {
        dispatcher().RegisterCommonEvent(eventId, std::move(handler));
    }
    // The pointer is compared, not followed, so an owner's destructor may pass itself.
    static void RemoveEvent(const IEventListener* listener) { dispatcher().RemoveEvent(listener); }
    static void RemoveCommonEvent() { dispatcher().RemoveCommonEvent(); }
    static void DispatchEventImm(std::string_view eventId, const std::any& data = {}) {
        dispatcher().DispatchEventImm(eventId, data);
    }
    static void DispatchEvent(std::string_view eventId, std::any data = {}) {
        dispatcher().DispatchEvent(eventId, std::move(data));
    }
    // Called once per frame by Main.
    static void Update() { dispatcher().Update(); }
};

// Event ids of the framework, the SDK layer and the progression layer.
struct BASE_MSG {
    // The bus compares ids by text, not by address, so two constants with equal text would name
    // one event.
    static constexpr const char* VIEW_RESIZE = "VIEW_RESIZE";
    static constexpr const char* SYS_SHOW = "SYS_SHOW";
    static constexpr const char* SYS_HIDE = "SYS_HIDE";
    static constexpr const char* SYS_KEY_DOWN = "SYS_KEY_DOWN";
    static constexpr const char* SYS_KEY_UP = "SYS_KEY_UP";
    static constexpr const char* SYS_MOUSE_WHEEL = "SYS_MOUSE_WHEEL";
    static constexpr const char* SYS_RIGHT_MOUSE_DOWN = "SYS_RIGHT_MOUSE_DOWN";
    static constexpr const char* SYS_RIGHT_MOUSE_UP = "SYS_MOUSE_UP";
    static constexpr const char* RES_LOAD_START = "RES_LOAD_START";
    static constexpr const char* RES_LOAD_PROGRESS = "RES_LOAD_PROGRESS";
    static constexpr const char* RES_LOAD_END = "RES_LOAD_END";
    static constexpr const char* CFG_LOAD_FINISH = "CFG_LOAD_FINISH";
    static constexpr const char* UI_SHOW_TIP = "UI_SHOW_TIP";
    static constexpr const char* SDK_EXIT_GAME = "SDK_EXIT_GAME";
    static constexpr const char* SDK_VIDEO_VISIBLE = "SDK_VIDEO_VISIBLE";
    static constexpr const char* SDK_SHARE_SUC = "SDK_SHARE_SUC";
    static constexpr const char* SDK_SHARE_FAIL = "SDK_SHARE_FAIL";
    static constexpr const char* SDK_LOGIN_STATE = "SDK_LOGIN_STATE";
    static constexpr const char* SDK_LOGIN_RESULT = "SDK_LOGIN_RESULT";
    static constexpr const char* SDK_INSTALL_SHORTCUT_SUC = "SDK_INSTALL_SHORTCUT_SUC";
    static constexpr const char* SDK_GET_SHORTCUT_STATE_SUC = "SDK_GET_SHORTCUT_STATE_SUC";
    static constexpr const char* SDK_TESSEL_CHANGED = "SDK_TESSEL_CHANGED";
    static constexpr const char* SDK_VIDEO_SHARE_SUC = "SDK_VIDEO_SHARE_SUC";
    static constexpr const char* SDK_VIDEO_SHARE_FAIL = "SDK_VIDEO_SHARE_FAIL";
    static constexpr const char* SDK_OPEN_JUMP_RESULT = "SDK_OPEN_JUMP_RESULT";
    static constexpr const char* SDK_JUMP_GAME_SUC = "SDK_JUMP_GAME_SUC";
    static constexpr const char* SDK_JUMP_GAME_REWARD = "SDK_JUMP_GAME_REWARD";
    static constexpr const char* SDK_FOLLOW_OFFICIAL_ACCOUNT_SUC = "SDK_FOLLOW_OFFICIAL_ACCOUNT_SUC";
    static constexpr const char* SDK_GET_FOLLOW_OFFICIAL_ACCOUNT_STATE_SUC =
        "SDK_GET_FOLLOW_OFFICIAL_ACCOUNT_STATE_SUC";
    static constexpr const char* SDK_PRE_PAY = "SDK_PRE_PAY";
    static constexpr const char* SDK_ADD_ITEM = "SDK_ADD_ITEM";
    static constexpr const char* SDK_USE_CDK_SUC = "SDK_USE_CDK_SUC";
    static constexpr const char* SDK_PAY_GOODS_SUC = "SDK_PAY_GOODS_SUC";
    static constexpr const char* ADV_SHOW_SUC = "ADV_SHOW_SUC";
    // Success and failure are separate ids, so a listener that waits for either must register for
    // both.
    static constexpr const char* ADV_SHOW_FAIL = "ADV_SHOW_FAIL";
    static constexpr const char* ADV_CLICK_SUC = "ADV_CLICK_SUC";
    static constexpr const char* NATIVE_ADV_LOADED = "NATIVE_ADV_LOADED";
    static constexpr const char* ADV_CLOSE_NATIVE_BANNER = "ADV_CLOSE_NATIVE_BANNER";
    static constexpr const char* ADV_CLOSE_NATIVE = "ADV_CLOSE_NATIVE";
    static constexpr const char* BASE_MGR_LOADED = "BASE_MGR_LOADED";
    static constexpr const char* PANEL_OPEN_COMPLETE = "PANEL_OPEN_COMPLETE";
    static constexpr const char* UI_PANEL_CLOSED = "UI_PANEL_CLOSED";
    static constexpr const char* ITEM_CHANGE = "ITEM_CHANGE";
    static constexpr const char* ITEM_USE = "ITEM_USE";
    static constexpr const char* GOAL_STATE_CHANGE = "GOAL_STATE_CHANGE";
    static constexpr const char* DAILY_SWITCH_ACTIVE = "DAILY_SWITCH_ACTIVE";
    static constexpr const char* QUEST_STATE_CHANGE = "QUEST_STATE_CHANGE";
    static constexpr const char* UP_STATE_CHANGE = "UP_STATE_CHANGE";
    static constexpr const char* PAY_SUC = "PAY_SUC";
    static constexpr const char* DAILY_CAN_GET_ALL_REWARD = "DAILY_CAN_GET_ALL_REWARD";
    static constexpr const char* GOAL_COMMIT_AMOUNT = "GOAL_COMMIT_AMOUNT";
    static constexpr const char* DAILY_QUEST_FINISHED = "DAILY_QUEST_FINISHED";
    static constexpr const char* WAIT_PAY_GOODS_RESULT = "WAIT_PAY_GOODS_RESULT";
    static constexpr const char* MSG_GUIDE_FINISH = "MSG_GUIDE_FINISH";
    static constexpr const char* MSG_STATISTICS_BUTTON_FOCUS = "MSG_STATISTICS_BUTTON_FOCUS";
};

// Battle event ids; all delivered at once.
struct MSG : BASE_MSG {
    // MSG inherits the ids above, so MSG::ITEM_CHANGE works too; a constant of the same name here
    // would hide the inherited one.
    static constexpr const char* GAME_START = "GAME_START";
    static constexpr const char* GAME_FINISH = "GAME_FINISH";
    static constexpr const char* CLOSE_LVUP_PANEL = "CLOSE_LVUP_PANEL";
    static constexpr const char* ROLE_LEVEL_UP = "ROLE_LEVEL_UP";
    static constexpr const char* ROLE_REVIEVE = "ROLE_REVIEVE";
    static constexpr const char* ADD_SKILL = "ADD_SKILL";
    static constexpr const char* ADD_ARROW_ITEM = "ADD_ARROW_ITEM";
    static constexpr const char* WATER_CHANGED = "WATER_CHANGED";
    // Not a variant of ITEM_CHANGE: ids match as a whole, so a handler registered for one does not
    // get the other.
    static constexpr const char* GAME_ITEM_CHANGE = "GAME_ITEM_CHANGE";
    static constexpr const char* GAME_TIP = "GAME_TIP";
    static constexpr const char* GAME_WAVE_START = "GAME_WAVE_START";
    static constexpr const char* HIDE_GAME_UI = "HIDE_GAME_UI";
    static constexpr const char* SHOW_UI_MASK = "SHOW_UI_MASK";
    static constexpr const char* FLY_EXP_TO_UI = "FLY_EXP_TO_UI";
    static constexpr const char* SHOW_O2_BAR = "SHOW_O2_BAR";
    static constexpr const char* SHOW_BOSS_HP = "SHOW_BOSS_HP";
    static constexpr const char* UPDATE_BOSS_HP = "UPDATE_BOSS_HP";
    static constexpr const char* TOWER_SELECT = "TOWER_SELECT";
    static constexpr const char* SHOP_BUY_SUC = "SHOP_BUY_SUC";
    static constexpr const char* PAY_GOODS_SUCCESS = "PAY_GOODS_SUCCESS";
    static constexpr const char* UPDATE_ONLINE_TIME = "UPDATE_ONLINE_TIME";
    static constexpr const char* DRAW_START = "DRAW_START";
    static constexpr const char* DRAW_STOP = "DRAW_STOP";
    static constexpr const char* GAME_HIT = "GAME_HIT";
    static constexpr const char* GAME_OVER = "GAME_OVER";
    static constexpr const char* LEVEL_CHANGE = "LEVEL_CHANGE";
    static constexpr const char* PLANE_EXIT = "PLANE_EXIT";
};
