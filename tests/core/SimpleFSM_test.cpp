/*
 * Checks the order in which SimpleFSM runs its hooks, on the track of named states and on the
 * separate track of numbered story states. With true in the constructor, setNextState runs leave
 * and enter before it returns; with false the request waits for updateState, which switches and
 * then executes. The story track switches in updateStoryState. Hooks append short texts to a list,
 * and the tests compare the whole list, so an extra, lost or reordered call fails. Other tests
 * cover requests made inside hooks, replaced and shared states, disposal and a hook that throws.
 */
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogLines.h"
#include "core/SimpleFSM.h"

namespace {

// Registers states that write "enter:<name>:<data>", "exec:<name>:<dt>" and "leave:<name>".
struct Recorder {
    std::vector<std::string> calls;

    // The hooks keep a pointer to this Recorder and a copy of the name, so the Recorder must
    // outlive the machine's last call and must not move.
    void add(SimpleFSM& fsm, const std::string& name) {
        fsm.registerState(
            name,
            [this, name](const std::any& d) {
                // A request without data is written as "-". Data must be a std::string, since
                // any_cast throws for another type; that is why the tests pass std::string("x")
                // and not a bare literal.
                std::string v = d.has_value() ? std::any_cast<std::string>(d) : "-";
                calls.push_back("enter:" + name + ":" + v);
            },
            [this, name](float dt) {
                // Writes the time step in tenths, cut to a whole number: 0.5 becomes "5".
                calls.push_back("exec:" + name + ":" + std::to_string(static_cast<int>(dt * 10)));
            },
            [this, name] { calls.push_back("leave:" + name); });
    }
};

using Calls = std::vector<std::string>;

} // namespace

TEST(SimpleFSM, StartsInNone) {
    SimpleFSM fsm(true);
    EXPECT_EQ(fsm.getState(), "None");
    // Before the first switch there is no last state, and -1 means that no story state is set or
    // requested.
    EXPECT_EQ(fsm.getLastState(), "");
    EXPECT_EQ(fsm.getStoryState(), -1);
    EXPECT_EQ(fsm.getNextStoryState(), -1);
}

TEST(SimpleFSM, ImmediateModeSwitchesInsideTheRequestWithData) {
    SimpleFSM fsm(true);
    Recorder r;
    r.add(fsm, "Alive");
    r.add(fsm, "Dead");
    fsm.setNextState("Alive", std::string("spawn"));
    // The machine leaves "None" here, which adds no leave entry.
    EXPECT_EQ(r.calls, (Calls{"enter:Alive:spawn"}));
    fsm.setNextState("Dead", std::string("hit"));
    EXPECT_EQ(r.calls, (Calls{"enter:Alive:spawn", "leave:Alive", "enter:Dead:hit"}));
    EXPECT_EQ(fsm.getState(), "Dead");
    EXPECT_EQ(fsm.getLastState(), "Alive");
    // The same state again: no leave, no enter.
    fsm.setNextState("Dead", std::string("again"));
    EXPECT_EQ(r.calls.size(), 3u);
    fsm.updateState(0.5f);
    EXPECT_EQ(r.calls.back(), "exec:Dead:5");
}

TEST(SimpleFSM, DeferredModeSwitchesAtTheNextTickThenExecutes) {
    SimpleFSM fsm(false);
    Recorder r;
    r.add(fsm, "A");
    r.add(fsm, "B");
    fsm.setNextState("A", std::string("x"));
    // In deferred mode the request is only stored: the state and the hooks do not change until the
    // tick.
    EXPECT_EQ(fsm.getState(), "None");
    EXPECT_TRUE(r.calls.empty());
    fsm.updateState(0.1f);
    EXPECT_EQ(r.calls, (Calls{"enter:A:x", "exec:A:1"}));
    r.calls.clear();
    fsm.setNextState("B", std::string("y"));
    EXPECT_EQ(fsm.getState(), "A");
    fsm.updateState(0.2f);
    // The tick that switches executes only the new state; A gets no last exec.
    EXPECT_EQ(r.calls, (Calls{"leave:A", "enter:B:y", "exec:B:2"}));
}

TEST(SimpleFSM, EnterThatRequestsTheNextSwitch) {
    // Immediate: the next switch happens inside the enter hook.
    {
        SimpleFSM fsm(true);
        Calls calls;
        fsm.registerState(
            "A",
            [&](const std::any&) {
                calls.push_back("enter:A");
                // The machine already counts as being in A at this point, so the nested request is
                // accepted and runs A's leave hook before B's enter.
                fsm.setNextState("B");
            },
            nullptr, [&] { calls.push_back("leave:A"); });
        fsm.registerState("B", [&](const std::any&) { calls.push_back("enter:B"); });
        fsm.setNextState("A");
        EXPECT_EQ(calls, (Calls{"enter:A", "leave:A", "enter:B"}));
        EXPECT_EQ(fsm.getState(), "B");
    }
    // Deferred: no execute in the tick that left a switch pending; the switch comes next tick.
    {
        SimpleFSM fsm(false);
        Calls calls;
        fsm.registerState(
            "A",
            [&](const std::any&) {
                calls.push_back("enter:A");
                fsm.setNextState("B");
            },
            [&](float) { calls.push_back("exec:A"); }, [&] { calls.push_back("leave:A"); });
        fsm.registerState(
            "B", [&](const std::any&) { calls.push_back("enter:B"); },
            [&](float) { calls.push_back("exec:B"); });
        fsm.setNextState("A");
        fsm.updateState(0);
        // A is entered but not executed, because its enter hook left the switch to B pending. The
        // second tick makes that switch and, with nothing pending, executes B.
        EXPECT_EQ(calls, (Calls{"enter:A"}));
        fsm.updateState(0);
        EXPECT_EQ(calls, (Calls{"enter:A", "leave:A", "enter:B", "exec:B"}));
    }
}

TEST(SimpleFSM, RequestFromALeaveHookIsRefusedAsBusy) {
    LogLines log;
    SimpleFSM fsm(true);
    Calls calls;
    fsm.registerState("A", nullptr, nullptr, [&] {
        calls.push_back("leave:A");
        // Runs in the middle of the switch from A to B. A request from an enter hook is accepted,
        // but one from a leave hook is refused, so C is never entered and the switch to B goes on.
        fsm.setNextState("C");
    });
    fsm.registerState("B", [&](const std::any&) { calls.push_back("enter:B"); });
    fsm.registerState("C", [&](const std::any&) { calls.push_back("enter:C"); });
    fsm.setNextState("A");
    fsm.setNextState("B");
    EXPECT_EQ(calls, (Calls{"leave:A", "enter:B"}));
    // The warning names B, the target of the switch under way, not the refused C.
    EXPECT_TRUE(log.contains("FSM.setNextState[B is busy."));
}

TEST(SimpleFSM, UnknownStateIsRefusedWithAWarning) {
    LogLines log;
    SimpleFSM fsm(true);
    fsm.setNextState("Ghost");
    // A refused request leaves the current state as it was.
    EXPECT_EQ(fsm.getState(), "None");
    EXPECT_TRUE(log.contains("FSM.setNextState[Ghost is not exist."));
}

TEST(SimpleFSM, ReRegisteringReplacesHooksEvenOfTheCurrentState) {
    LogLines log;
    SimpleFSM fsm(true);
    Calls calls;
    fsm.registerState(
        "A", nullptr, [&](float) { calls.push_back("old"); }, [&] { calls.push_back("old-leave"); });
    fsm.registerState("B");
    fsm.setNextState("A");
    // A is the current state here. Its hooks are swapped in place, with no leave or enter, and
    // both the next tick and the later switch use the new ones.
    fsm.registerState(
        "A", nullptr, [&](float) { calls.push_back("new"); }, [&] { calls.push_back("new-leave"); });
    EXPECT_TRUE(log.contains("警告] FSMObject.registerState state override!A"));
    fsm.updateState(0);
    fsm.setNextState("B");
    EXPECT_EQ(calls, (Calls{"new", "new-leave"}));
}

TEST(SimpleFSM, AStepThatReplacesOrRemovesItsOwnStateFinishesOnItsOldHooks) {
    LogLines log;
    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "removed" : "replaced");
        SimpleFSM fsm(true);
        Calls calls;
        // The text lives in the hook itself, so reading it after the swap needs the old hooks alive.
        const std::string mark = "old hook still here";
        // mark is captured by copy, so it is part of the hook that the body then replaces or
        // removes; calls and fsm are captured by reference.
        fsm.registerState("A", nullptr, [&, mark](float) {
            if (remove)
                fsm.removeState("A");
            else
                fsm.registerState("A", nullptr, [&](float) { calls.push_back("new"); });
            calls.push_back(mark);
        });
        fsm.setNextState("A");
        fsm.updateState(0);
        // The second tick shows what is left: the new hook if A was replaced, nothing if it was
        // removed.
        fsm.updateState(0);
        EXPECT_EQ(calls, remove ? Calls{"old hook still here"} : (Calls{"old hook still here", "new"}));
    }
}

namespace {
// An owner of machines that share one table of states.
struct Walker {
    // The name prefixes each entry, so a hook that was called on the wrong owner would show in the
    // list.
    std::string name;
    Calls* calls = nullptr;
    SimpleFSM fsm{true};
    void enterWalk(const std::any& d) {
        calls->push_back(name + ":enter:" + (d.has_value() ? std::any_cast<std::string>(d) : "-"));
    }
    void walk(float dt) { calls->push_back(name + ":exec:" + std::to_string(static_cast<int>(dt * 10))); }
    void leaveWalk() { calls->push_back(name + ":leave"); }
    void enterStop(const std::any&) { calls->push_back(name + ":stop"); }
};
} // namespace

TEST(SimpleFSM, SharedStatesCallTheirMachinesOwnerAndCopyOnChange) {
    // The table is built once and names member functions, not objects. Each machine supplies its
    // own owner through useStates, so that owner must stay alive and in place while the machine
    // uses the table.
    static const auto table = SimpleFSM::sharedStates({
        {"Walk", StateFun::of<Walker, &Walker::enterWalk, &Walker::walk, &Walker::leaveWalk>()},
        {"Stop", StateFun::of<Walker, &Walker::enterStop>()},
    });
    Calls calls;
    Walker a{"a", &calls}, b{"b", &calls};
    a.fsm.useStates(table, &a);
    b.fsm.useStates(table, &b);
    // "None" is available although the table does not list it.
    EXPECT_TRUE(a.fsm.hasState("None"));
    a.fsm.setNextState("Walk", std::string("x"));
    b.fsm.setNextState("Walk");
    a.fsm.updateState(0.5f);
    b.fsm.setNextState("Stop");
    // Stop has only an enter hook, so this tick adds nothing to the list.
    b.fsm.updateState(0.5f);
    EXPECT_EQ(calls, (Calls{"a:enter:x", "b:enter:-", "a:exec:5", "b:leave", "b:stop"}));

    // A state registered or removed on one machine is its own: the other keeps the table.
    calls.clear();
    // The change gives this machine its own copy, in which Walk still calls a: the tick and switch
    // below write "a:exec:2" and "a:leave" before "a:run".
    a.fsm.registerState("Run", [&](const std::any&) { calls.push_back("a:run"); });
    b.fsm.removeState("Walk");
    EXPECT_FALSE(b.fsm.hasState("Run"));
    EXPECT_TRUE(a.fsm.hasState("Walk"));
    EXPECT_FALSE(b.fsm.hasState("Walk"));
    a.fsm.updateState(0.2f);
    a.fsm.setNextState("Run");
    EXPECT_EQ(calls, (Calls{"a:exec:2", "a:leave", "a:run"}));
    // A third machine, set up after both changes, shows that the table itself still has Walk and
    // gained no Run.
    Walker c{"c", &calls};
    c.fsm.useStates(table, &c);
    EXPECT_TRUE(c.fsm.hasState("Walk"));
    EXPECT_FALSE(c.fsm.hasState("Run"));
}

TEST(SimpleFSM, DisposeStopsTheNamedTrack) {
    SimpleFSM fsm(true);
    Calls calls;
    fsm.registerState(
        "A", [&](const std::any&) { calls.push_back("enter:A"); }, [&](float) { calls.push_back("exec:A"); });
    fsm.dispose();
    EXPECT_TRUE(fsm.destroyed);
    // After dispose both the request and the tick do nothing, even for a registered state.
    fsm.setNextState("A");
    fsm.updateState(1);
    EXPECT_TRUE(calls.empty());
}

TEST(SimpleFSM, LeaveThatDisposesEndsTheSwitch) {
    SimpleFSM fsm(true);
    Calls calls;
    fsm.registerState("A", nullptr, nullptr, [&] { fsm.dispose(); });
    fsm.registerState("B", [&](const std::any&) { calls.push_back("enter:B"); });
    fsm.setNextState("A");
    fsm.setNextState("B");
    EXPECT_TRUE(calls.empty());
    // The switch ends once the leave hook has disposed the machine: B is not entered and the state
    // stays A.
    EXPECT_EQ(fsm.getState(), "A");
}

TEST(SimpleFSM, StoryTrackLeavesTheOldStateEntersAndExecutesTheNew) {
    SimpleFSM fsm(false);
    Calls calls;
    fsm.registerStoryState(
        5, [&] { calls.push_back("enter:5"); }, [&](float) { calls.push_back("exec:5"); },
        [&] { calls.push_back("leave:5"); });
    fsm.registerStoryState(
        6, [&] { calls.push_back("enter:6"); }, nullptr, nullptr);
    // With all three hooks null no record is kept, yet the number can still be requested, as the
    // end of the test shows.
    fsm.registerStoryState(7, nullptr, nullptr, nullptr); // ignored
    fsm.setNextStoryState(5);
    // The request waits for updateStoryState, which then enters and executes the state in the same
    // call.
    EXPECT_EQ(fsm.getStoryState(), -1);
    fsm.updateStoryState(0.1f);
    EXPECT_EQ(calls, (Calls{"enter:5", "exec:5"}));
    EXPECT_EQ(fsm.getStoryState(), 5);
    fsm.updateStoryState(0.1f);
    fsm.setNextStoryState(6);
    fsm.updateStoryState(0.1f);
    // 6 has no execute hook, so the last tick adds only the leave of 5 and the enter of 6.
    EXPECT_EQ(calls, (Calls{"enter:5", "exec:5", "exec:5", "leave:5", "enter:6"}));
    // A state without a record behaves as empty hooks.
    fsm.setNextStoryState(7);
    fsm.updateStoryState(0.1f);
    EXPECT_EQ(fsm.getStoryState(), 7);
}

TEST(SimpleFSM, NamedAndStoryTracksAreIndependent) {
    SimpleFSM fsm(true);
    fsm.registerState("A");
    fsm.setNextState("A");
    fsm.setNextStoryState(3);
    fsm.updateStoryState(0);
    EXPECT_EQ(fsm.getState(), "A");
    EXPECT_EQ(fsm.getStoryState(), 3);
    fsm.dispose();
    fsm.setNextStoryState(4);
    fsm.updateStoryState(0);
    // dispose ends the named track only: the story track still moves from 3 to 4.
    EXPECT_EQ(fsm.getStoryState(), 4);
}

TEST(SimpleFSM, AThrowingLeaveHookDoesNotLeaveTheMachineBusy) {
    SimpleFSM fsm(true);
    bool fail = true;
    fsm.registerState("A", nullptr, nullptr, [&] {
        if (fail) throw std::runtime_error("leave failed");
    });
    fsm.registerState("B");
    fsm.setNextState("A");
    // The exception reaches the caller. If the busy mark stayed set after it, the next request
    // would be refused like one made from a leave hook.
    EXPECT_THROW(fsm.setNextState("B"), std::runtime_error);
    fail = false;
    fsm.setNextState("B");
    EXPECT_EQ(fsm.getState(), "B");
}
