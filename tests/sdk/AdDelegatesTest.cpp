// The delegate chain: commands down, flag events up, the reward rule and the error hand-over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/SdkFixture.h"
#include "sdk/adv/KVAdvDelegate.h"

using namespace KVSDK;
using RT = KVAdvEnum::RewardType;

namespace {

// Checks a chain of linked KVAdvDelegate levels through which an advert's commands travel down and
// its events travel up. A parent keeps its child alive, while the child refers to its parent
// weakly, so dropping the top handle releases the levels above `bottom`. Events start at the
// lowest level through the setIs... methods, and the handlers made by `make` write the order of
// arrival into `seen`. Flags stay set once raised, so a repeated event adds nothing and a new
// scenario needs a new chain.
class AdDelegates : public nwtest::SdkFixture {
  protected:
    // A chain top -> mid -> bottom, each with every handler recording "<level> <event>".
    void SetUp() override {
        item = std::make_shared<KVAdvItem>("a1", plat::Json::object());
        top = make("top");
        mid = make("mid");
        bottom = make("bottom");
        mid->bindSupDele(top);
        bottom->bindSupDele(mid);
    }
    KVAdvDelegate::Ptr make(const std::string& name) {
        // The three null callbacks are the show, close and click commands. These levels have none
        // of their own, so close and click pass on to the level below.
        auto d = std::make_shared<KVAdvDelegate>(item, nullptr, nullptr, nullptr);
        d->onShow = [this, name] { seen.push_back(name + " show"); };
        d->onClick = [this, name] { seen.push_back(name + " click"); };
        d->onReward = [this, name] { seen.push_back(name + " reward"); };
        d->onClose = [this, name](bool user) { seen.push_back(name + " close " + (user ? "user" : "auto")); };
        return d;
    }
    std::shared_ptr<KVAdvItem> item;
    KVAdvDelegate::Ptr top, mid, bottom;
    std::vector<std::string> seen;
};

TEST_F(AdDelegates, TheRewardRuleDecidesWhenTheRequestEarns) {
    // With `show` or `click` the reward follows once that event has reached the top. With
    // `CloseNotSkip` it comes with the close, unless a skip was flagged before.
    struct Case {
        RT rule;
        std::vector<const char*> events; // "show", "click", "skip", "close"
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {RT::show, {"show"}, {"bottom show", "mid show", "top show", "bottom reward", "mid reward", "top reward"}},
        {RT::click, {"show", "click"},
         {"bottom show", "mid show", "top show", "bottom click", "mid click", "top click", "bottom reward",
          "mid reward", "top reward"}},
        // The reward reaches every level before any close handler runs.
        {RT::CloseNotSkip, {"close"},
         {"bottom reward", "mid reward", "top reward", "bottom close auto", "mid close auto", "top close auto"}},
        {RT::CloseNotSkip, {"skip", "close"}, {"bottom close auto", "mid close auto", "top close auto"}},
        {RT::show, {"show", "show", "close", "close"},
         {"bottom show", "mid show", "top show", "bottom reward", "mid reward", "top reward", "bottom close auto",
          "mid close auto", "top close auto"}},
    };
    for (const Case& c : cases) {
        // Called by hand to build a fresh chain, since the flags of the previous case would
        // swallow this one's events.
        SetUp();
        seen.clear();
        bottom->rewardType = c.rule;
        for (const char* e : c.events) {
            // Turned into a string so that == compares the text and not the pointers.
            const std::string ev = e;
            if (ev == "show") bottom->setIsShowed(true);
            if (ev == "click") bottom->setIsClicked(true);
            if (ev == "skip") bottom->setIsSkiped(true);
            if (ev == "close") bottom->setIsClosed(true);
        }
        EXPECT_EQ(seen, c.want) << static_cast<int>(c.rule) << " " << c.events.size();
        // Skip followed by close is the one case in the table that combines CloseNotSkip with two
        // events, and the one that earns nothing.
        EXPECT_EQ(top->isReward(), !(c.rule == RT::CloseNotSkip && c.events.size() == 2));
    }
}

TEST_F(AdDelegates, AFailureGoesToTheFirstHandlerUp) {
    std::vector<std::string> got;
    mid->onError = [&](const std::vector<KVError>& errs) {
        for (const KVError& e : errs)
            got.push_back(e.errMsg + "@" + e.desc);
    };
    top->onError = [&](const std::vector<KVError>&) { got.push_back("top"); };
    // Errors must be added before the failure is raised, as the handler receives what has been
    // collected by then. The list starts with mid's own error, followed by the one from below.
    mid->addError(KVError(0, "earlier", "mid"));
    bottom->addError(KVError(0, "refused", "obj_x"));
    bottom->setIsfail(true);
    EXPECT_EQ(got, (std::vector<std::string>{"earlier@mid", "refused@obj_x"}));
    // The failure stops at the level that handled it, so top is not marked as failed.
    EXPECT_TRUE(mid->isfail());
    EXPECT_FALSE(top->isfail());
    EXPECT_TRUE(log.contains("KVSDK/KVAdvDelegate:: code:0 errMsg:refused"));
    // A second failure of the same link goes nowhere.
    bottom->setIsfail(true);
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(AdDelegates, ARetryRelinksANewChild) {
    auto retry = make("retry");
    // Binding a new child to mid also cuts the old child's link upwards.
    retry->bindSupDele(mid);
    EXPECT_EQ(mid->childDele, retry);
    EXPECT_TRUE(bottom->supDele.expired());
    // The replaced child's events no longer reach the chain.
    bottom->setIsShowed(true);
    // No rule was set on this level, so the reward after show comes from the default one.
    EXPECT_EQ(seen, (std::vector<std::string>{"bottom show", "bottom reward"}));
    seen.clear();
    retry->setIsShowed(true);
    EXPECT_EQ(seen, (std::vector<std::string>{"retry show", "mid show", "top show", "retry reward", "mid reward",
                                              "top reward"}));
}

TEST_F(AdDelegates, CommandsGoDownToTheFirstLevelThatActs) {
    std::vector<std::string> acted;
    auto obj = std::make_shared<KVAdvDelegate>(
        item, [&](const KVAdvDelegate::Ptr&) { acted.push_back("show"); },
        [&](const KVAdvDelegate::Ptr& d) { acted.push_back(std::string("close ") + (d->isUserClose ? "1" : "0")); },
        [&](const KVAdvDelegate::Ptr&) { acted.push_back("click"); });
    obj->bindSupDele(bottom);
    // The call passes top, mid and bottom, which have no callback, and ends at `obj`. On the way
    // down the levels take over the user flag, so obj's callback already sees 1.
    top->close(true);
    top->click();
    EXPECT_EQ(acted, (std::vector<std::string>{"close 1", "click"}));
    EXPECT_TRUE(mid->isUserClose);
    EXPECT_TRUE(bottom->isUserClose);
    // show runs only this level's own callback.
    obj->show(RT::click);
    EXPECT_EQ(obj->rewardType, RT::click);
    EXPECT_EQ(acted.back(), "show");
}

TEST_F(AdDelegates, AHandlerMayDropTheChainWhileItsEventWalks) {
    // As the manager does: the top handle goes in the close handler.
    auto handle = std::make_shared<KVAdvAD>(top);
    // From here the handle owns top, and top owns mid. The close handler releases the handle while
    // the event is still inside the chain, so the walk must not depend on that owner.
    top.reset();
    mid.reset();
    handle->onClose([&](bool) {
        seen.push_back("top close");
        handle.reset();
    });
    bottom->rewardType = RT::CloseNotSkip;
    bottom->setIsClosed(true);
    EXPECT_EQ(seen.back(), "top close");
    EXPECT_FALSE(handle);
    EXPECT_TRUE(bottom->supDele.expired());
    // destroy() unlinks and clears a whole chain.
    auto h2 = std::make_shared<KVAdvAD>(make("a"));
    auto child = make("b");
    child->bindSupDele(h2->dele);
    h2->destroy();
    EXPECT_FALSE(h2->dele);
    EXPECT_TRUE(child->supDele.expired());
    EXPECT_FALSE(child->onShow);
}

} // namespace
