/*
 * Runs a state machine over named states, plus a separate one over integer story states.
 * setNextState notes the target; checkNextState then does the leave, switch and enter, either at
 * once in immediate mode or at the start of the next updateState, which goes on to execute the
 * current state. Tables of states are shared between machines and copied when a machine first
 * changes its own. The current state's hooks are cached in _current, so a change to that state's
 * table entry must also go through retire.
 */
#include "core/SimpleFSM.h"

#include "platform/sys/Log.h"

// These stay above EmptyState: statics in one source file are initialised in order of definition,
// and the StateFun constructor copies them.
const StateFun::EnterFn StateFun::EmptyFunc = [](const std::any&) {};
const StateFun::ExecuteFn StateFun::EmptyFunc2 = [](float) {};
const StateFun::LeaveFn StateFun::EmptyFunc3 = [] {};

StateFun::StateFun(EnterFn e, ExecuteFn x, LeaveFn l)
    : enter(e ? std::move(e) : EmptyFunc), execute(x ? std::move(x) : EmptyFunc2),
      leave(l ? std::move(l) : EmptyFunc3) {}

namespace {
const StoryStateFun::EnterFn kStoryEmpty = [] {};
const StoryStateFun::ExecuteFn kStoryEmpty2 = [](float) {};
const std::shared_ptr<const StoryStateFun> kEmptyStory = std::make_shared<const StoryStateFun>();
} // namespace

StoryStateFun::StoryStateFun(EnterFn e, ExecuteFn x, LeaveFn l)
    : enter(e ? std::move(e) : kStoryEmpty), execute(x ? std::move(x) : kStoryEmpty2),
      leave(l ? std::move(l) : kStoryEmpty) {}

const std::shared_ptr<const StateFun> SimpleFSM::EmptyState = std::make_shared<const StateFun>();

namespace {
const std::shared_ptr<const SimpleFSM::StateTable>& noneOnly() {
    static const auto t = SimpleFSM::sharedStates({});
    return t;
}
} // namespace

SimpleFSM::SimpleFSM(bool bSwitchStateImm) : _states(noneOnly()), _bSwitchStateImm(bSwitchStateImm) {}

std::shared_ptr<const SimpleFSM::StateTable>
SimpleFSM::sharedStates(std::vector<std::pair<std::string, StateFun>> states) {
    auto t = std::make_shared<StateTable>();
    t->reserve(states.size() + 1);
    t->emplace_back(ST_NONE, EmptyState);
    for (auto& [name, fun] : states)
        t->emplace_back(std::move(name), std::make_shared<const StateFun>(std::move(fun)));
    return t;
}

void SimpleFSM::useStates(std::shared_ptr<const StateTable> table, void* owner) {
    if (!table) return;
    _states = std::move(table);
    _statesShared = true;
    _owner = owner;
    // The current state name is kept and only its hooks come from the new table, or EmptyState if
    // it lacks the name; no leave or enter runs.
    retire(find(_currentStateName));
}

SimpleFSM::StateTable& SimpleFSM::ownStates() {
    if (_statesShared) {
        _states = std::make_shared<StateTable>(*_states);
        _statesShared = false;
    }
    return const_cast<StateTable&>(*_states);
}

const SimpleFSM::StateSlot* SimpleFSM::slot(const std::string& name) const {
    for (const StateSlot& s : *_states)
        if (s.first == name) return &s;
    return nullptr;
}

void SimpleFSM::registerState(const std::string& stateName, StateFun::EnterFn enter,
                              StateFun::ExecuteFn execute, StateFun::LeaveFn leave) {
    auto fun = std::make_shared<const StateFun>(std::move(enter), std::move(execute), std::move(leave));
    // The private copy must exist before slot looks the name up, or the pointer would lead into
    // the table other machines use.
    StateTable& states = ownStates();
    if (StateSlot* it = slot(stateName)) {
        plat::Log::warn("警告] FSMObject.registerState state override!" + stateName);
        it->second = std::move(fun);
        if (stateName == _currentStateName) retire(it->second);
        return;
    }
    if (stateName == _currentStateName) retire(fun);
    states.emplace_back(stateName, std::move(fun));
}

void SimpleFSM::removeState(const std::string& stateName) {
    if (const StateSlot* it = slot(stateName)) {
        // Kept as an index because ownStates may swap in a copy; the order is the same there, so
        // the position still fits.
        const auto at = it - _states->data();
        StateTable& states = ownStates();
        states.erase(states.begin() + at);
    }
    if (stateName == _currentStateName) retire(EmptyState);
}

std::shared_ptr<const StateFun> SimpleFSM::find(const std::string& name) const {
    const StateSlot* it = slot(name);
    return it ? it->second : EmptyState;
}

// Only the first hooks replaced are kept, as those are still running: if A's execute switches at
// once to B and then to C, _retired holds A.
void SimpleFSM::retire(std::shared_ptr<const StateFun> next) {
    if (_executing && !_retired) _retired = _current;
    _current = std::move(next);
}

void SimpleFSM::setNextState(const std::string& stateName, std::any stateData) {
    if (destroyed) return;
    if (_isSwitchingState) {
        plat::Log::warn("FSM.setNextState[" + _nextStateName + " is busy.");
        return;
    }
    if (!slot(stateName)) {
        plat::Log::warn("FSM.setNextState[" + stateName + " is not exist.");
        return;
    }
    _nextStateName = stateName;
    // Asking for the current state cancels a waiting switch: in A with B pending, a request for A
    // makes this false.
    _switchPending = _nextStateName != _currentStateName;
    _stateData = std::move(stateData);
    if (_bSwitchStateImm) checkNextState();
}

void SimpleFSM::checkNextState() {
    if (!_switchPending) return;
    // Hold the hooks: a hook may replace its own state.
    auto cur = find(_currentStateName);
    {
        // Covers leave only, so a leave hook cannot pick another target but an enter hook can. The
        // destructor clears the flag even if leave throws.
        struct Busy {
            bool& flag;
            ~Busy() { flag = false; }
        } busy{_isSwitchingState};
        _isSwitchingState = true;
        cur->callLeave(_owner);
    }
    if (destroyed) return;
    // Taken out before enter runs, so a setNextState call inside enter can store new data without
    // touching what enter is reading.
    std::any data = std::move(_stateData);
    _stateData.reset();
    _lastStateName = _currentStateName;
    _currentStateName = _nextStateName;
    _switchPending = false;
    retire(find(_currentStateName));
    auto next = _current;
    next->callEnter(_owner, data);
}

void SimpleFSM::updateState(float dt) {
    if (destroyed) return;
    checkNextState();
    // Enter may have disposed the machine or asked for a further switch; the state just entered
    // then gets no execute in this step.
    if (destroyed || _switchPending) return;
    // A hook that replaces or removes its own state leaves the old hooks in _retired until it
    // returns, so the step needs no reference count of its own.
    struct Executing {
        SimpleFSM& fsm;
        bool outer;
        ~Executing() {
            fsm._executing = outer;
            if (!outer) fsm._retired.reset();
        }
    } executing{*this, _executing};
    _executing = true;
    _current->callExecute(_owner, dt);
}

void SimpleFSM::registerStoryState(int state, StoryStateFun::EnterFn enter, StoryStateFun::ExecuteFn execute,
                                   StoryStateFun::LeaveFn leave) {
    if (!enter && !execute && !leave) return;
    storyStateMap[state] =
        std::make_shared<const StoryStateFun>(std::move(enter), std::move(execute), std::move(leave));
}

std::shared_ptr<const StoryStateFun> SimpleFSM::findStory(int state) const {
    auto it = storyStateMap.find(state);
    return it == storyStateMap.end() ? kEmptyStory : it->second;
}

void SimpleFSM::updateStoryState(float dt) {
    auto cur = findStory(curStoryState);
    auto next = findStory(nextStoryState);
    if (curStoryState != nextStoryState) {
        // Set before the hooks run, so a setNextStoryState call inside leave or enter survives and
        // takes effect at the next update.
        curStoryState = nextStoryState;
        cur->leave();
        next->enter();
    }
    auto now = findStory(curStoryState);
    now->execute(dt);
}

// No leave hook runs. The empty table is marked shared, so a later registerState copies it instead
// of writing to the one that disposed machines have in common.
void SimpleFSM::dispose() {
    destroyed = true;
    static const auto none = std::make_shared<const StateTable>();
    _states = none;
    _statesShared = true;
    retire(EmptyState);
}
