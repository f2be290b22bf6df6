// The SDK facade on a launch of the progression layer: the stand-in behind the real bridge and the
// desktop Java-side channel, the facade, the recorder and the review prompt made before the base
// modules, and the channel information answered. Events and toasts are kept as texts.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/build_config.h"
#include "core/db.h"
#include "platform/data/Json.h"
#include "platform/scene/World.h"
#include "progression/mItem.h"
#include "services/SdkStandin.h"
#include "services/SdkStruct.h"
#include "services/mgrChannel.h"
#include "services/mgrSdk.h"
#include "services/mgrVideoRecorder.h"
#include "support/progression/ProgressionFixture.h"

namespace sdktest {

class SdkFacadeFixture : public nwtest::ProgressionFixture {
  protected:
    // Frames enough for any stand-in answer (its default delay is 0.05 s).
    static constexpr int kAnswerFrames = 12;

    void SetUp() override {
        ProgressionFixture::SetUp();
        connect();
    }
    void TearDown() override {
        build_config::DEBUG_MODE = false;
        ProgressionFixture::TearDown();
    }
    void beforeModules() override {
        plat::SceneObject* o = world().createObject("Facade");
        o->addComponent<mgrSdk>();
        o->addComponent<mgrVideoRecorder>();
        o->addComponent<mgrChannel>();
        // The listeners of this launch.
        watchIds(watched_);
    }
    // Sends "/c/setVersion" and waits for the channel information.
    void connect() {
        mgrSdk::getBaseChannelInfo();
        mgrSdk::setVersion();
        ASSERT_TRUE(stepUntil([] { return mgrSdk::isChnResult; }, 120)) << "no channel information";
    }
    void relaunchFacade(int64_t clockShift = 0) {
        relaunch(clockShift);
        connect();
    }
    void answers() { step(kAnswerFrames); }

    // Every event of these ids from now on (and after relaunches), as "ID payload" texts.
    void watch(std::initializer_list<const char*> ids) {
        for (const char* id : ids)
            watched_.push_back(id);
        watchIds(std::vector<std::string>(ids.begin(), ids.end()));
    }
    std::vector<std::string> seen;

    // The toasts shown so far.
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        const std::string prefix = std::string(BASE_MSG::UI_SHOW_TIP) + " ";
        for (const auto& s : seen)
            if (s.rfind(prefix, 0) == 0) out.push_back(s.substr(prefix.size()));
        return out;
    }

    // The exact text of the last request of that path the stand-in received ("" when none).
    std::string lastRequest(const std::string& cmd) const {
        const SdkStandin::Received* r = standin ? standin->lastReceived(cmd) : nullptr;
        return r ? r->text : std::string();
    }
    // A log line holding this text.
    bool logged(std::string_view part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    int amount(const std::string& itemId) { return mItem::Inst ? mItem::Inst->getItemAmount(itemId) : -1; }

    static std::string describe(const std::any& d) {
        if (!d.has_value()) return "";
        if (auto s = std::any_cast<std::string>(&d)) return *s;
        if (auto j = std::any_cast<plat::Json>(&d)) return plat::dumpJson(*j);
        if (auto st = std::any_cast<ShortcutState>(&d)) return st->bHasPrompt ? "prompt" : "no-prompt";
        if (auto r = std::any_cast<SdkStruct::R_openJumpGame>(&d))
            return r->type.value_or("") + ":" + std::to_string(r->jumpInfo.size());
        if (auto items = std::any_cast<std::vector<ItemInfo>>(&d)) {
            std::string out;
            for (const auto& i : *items)
                out += (out.empty() ? "" : ",") + i.itemId + "x" + std::to_string(i.count);
            return out;
        }
        return "?";
    }

  private:
    void watchIds(const std::vector<std::string>& ids) {
        for (const std::string& id : ids)
            KVEventDispatcher::RegisterCommonEvent(id, [this, id](const std::any& d) {
                const std::string text = describe(d);
                seen.push_back(text.empty() ? id : id + " " + text);
            });
    }
    std::vector<std::string> watched_{BASE_MSG::UI_SHOW_TIP};
};

} // namespace sdktest
