// Small state machine of named states (enter with data, execute with dt, leave) and integer story states.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// Hooks of one named state; a missing hook is a shared empty one.
struct StateFun {
    using EnterFn = std::function<void(const std::any&)>;
    using ExecuteFn = std::function<void(float)>;
    using LeaveFn = std::function<void()>;

    static const EnterFn EmptyFunc;
    static const ExecuteFn EmptyFunc2;
    static const LeaveFn EmptyFunc3;

    StateFun(EnterFn enter = nullptr, ExecuteFn execute = nullptr, LeaveFn leave = nullptr);

    EnterFn enter;
    ExecuteFn execute;
    LeaveFn leave;

    // Hooks of a table shared by every machine of one class, called with the machine's owner
    // instead of the closures above.
    void (*ownerEnter)(void* owner, const std::any& data) = nullptr;
    void (*ownerExecute)(void* owner, float dt) = nullptr;
    void (*ownerLeave)(void* owner) = nullptr;

    void callEnter(void* owner, const std::any& data) const {
        if (ownerEnter)
            ownerEnter(owner, data);
        else
            enter(data);
    }
    void callExecute(void* owner, float dt) const {
        if (ownerExecute)
            ownerExecute(owner, dt);
        else
            execute(dt);
    }
    void callLeave(void* owner) const {
        if (ownerLeave)
            ownerLeave(owner);
        else
            leave();
    }
    // Shared hooks that call members of `Owner` (enter with data, execute with dt, leave); a
    // member left out is an empty hook.
    template <class Owner, auto Enter, auto Execute = nullptr, auto Leave = nullptr> static StateFun of() {
        StateFun f;
        f.ownerEnter = [](void* o, const std::any& d) { (static_cast<Owner*>(o)->*Enter)(d); };
        if constexpr (!std::is_null_pointer_v<decltype(Execute)>)
            f.ownerExecute = [](void* o, float dt) { (static_cast<Owner*>(o)->*Execute)(dt); };
        if constexpr (!std::is_null_pointer_v<decltype(Leave)>)
            f.ownerLeave = [](void* o) { (static_cast<Owner*>(o)->*Leave)(); };
        return f;
    }
};

// Hooks of one story state; a missing hook is a shared empty one.
struct StoryStateFun {
    using EnterFn = std::function<void()>;
    using ExecuteFn = std::function<void(float)>;
    using LeaveFn = std::function<void()>;

    StoryStateFun(EnterFn enter = nullptr, ExecuteFn execute = nullptr, LeaveFn leave = nullptr);

    EnterFn enter;
    ExecuteFn execute;
    LeaveFn leave;
};

class SimpleFSM {
    // What a step reads, together at the front.
    // The hooks of the current state, kept so a step needs no lookup.
    std::shared_ptr<const StateFun> _current = EmptyState;
    // The hooks a running step replaced, kept alive until the step returns.
    std::shared_ptr<const StateFun> _retired;
    void* _owner = nullptr;
    // Whether the two names differ, kept with every change of either so a step compares no text.
    bool _switchPending = false;
    bool _executing = false;

  public:
    bool destroyed = false;

    static constexpr const char* ST_NONE = "None";
    static const std::shared_ptr<const StateFun> EmptyState;

    // A small flat table of named states, in registration order.
    using StateSlot = std::pair<std::string, std::shared_ptr<const StateFun>>;
    using StateTable = std::vector<StateSlot>;

    explicit SimpleFSM(bool bSwitchStateImm);

    // One table of states for every machine of a class (None first, then `states` in order),
    // made once, so the machines hold no hooks of their own.
    static std::shared_ptr<const StateTable> sharedStates(std::vector<std::pair<std::string, StateFun>> states);
    // Takes such a table in place of the registered states; its hooks are called with `owner`.
    // A later registerState or removeState works on a copy of its own.
    void useStates(std::shared_ptr<const StateTable> table, void* owner);
    virtual ~SimpleFSM() = default;
    SimpleFSM(const SimpleFSM&) = delete;
    SimpleFSM& operator=(const SimpleFSM&) = delete;

    void registerState(const std::string& stateName, StateFun::EnterFn enter = nullptr,
                       StateFun::ExecuteFn execute = nullptr, StateFun::LeaveFn leave = nullptr);
    void removeState(const std::string& stateName);
    bool hasState(const std::string& stateName) const { return slot(stateName) != nullptr; }
    void setNextState(const std::string& stateName, std::any stateData = {});
    void updateState(float dt);
    const std::string& getState() const { return _currentStateName; }
    // Empty before the first switch.
    const std::string& getLastState() const { return _lastStateName; }
    bool isSwitchStateImm() const { return _bSwitchStateImm; }

    void registerStoryState(int state, StoryStateFun::EnterFn enter, StoryStateFun::ExecuteFn execute,
                            StoryStateFun::LeaveFn leave);
    void setNextStoryState(int state) { nextStoryState = state; }
    void updateStoryState(float dt);
    int getStoryState() const { return curStoryState; }
    int getNextStoryState() const { return nextStoryState; }

    virtual void dispose();
    // Asks for the fields a step reads (they lead the machine).
    void prefetchStep() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&_executing);
    }
    // Asks for the current state's hooks, which a step calls.
    void prefetchCurrent() const {
        const char* p = reinterpret_cast<const char*>(_current.get());
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
    }

    int fsmObjectId = 0;
    int curStoryState = -1;
    int nextStoryState = -1;

  private:
    std::shared_ptr<const StateFun> find(const std::string& name) const;
    std::shared_ptr<const StoryStateFun> findStory(int state) const;
    void checkNextState();

    // Shared with other machines until this one registers or removes a state.
    std::shared_ptr<const StateTable> _states;
    bool _statesShared = true;
    StateTable& ownStates();
    const StateSlot* slot(const std::string& name) const;
    StateSlot* slot(const std::string& name) {
        return const_cast<StateSlot*>(static_cast<const SimpleFSM*>(this)->slot(name));
    }
    std::string _nextStateName = ST_NONE;
    std::string _currentStateName = ST_NONE;
    void retire(std::shared_ptr<const StateFun> next);
    std::string _lastStateName;
    bool _isSwitchingState = false;
    std::any _stateData;
    bool _bSwitchStateImm;
    std::unordered_map<int, std::shared_ptr<const StoryStateFun>> storyStateMap;
};
