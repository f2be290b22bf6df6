// A launch of the game's base modules with the advert manager, behind the real bridge, desktop
// channel and stand-in, plus a UI root with the director and the advert layouts, the web-request
// service on the fake HTTP transport and the sound manager on a recording audio backend.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/KVEventDispatcher.h"
#include "core/db.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/FieldTable.h"
#include "platform/data/Json.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "progression/mgrSound.h"
#include "services/KVWebRequest.h"
#include "services/SdkBridge.h"
#include "services/SdkStandin.h"
#include "services/mgrAdv.h"
#include "support/progression/ProgressionFixture.h"
#include "ui/Director.h"

namespace adtest {

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::string assetPath(const std::string& key) {
    const std::string p = "Assets/";
    return std::string(NW_ASSETS_DIR) + "/" + (key.rfind(p, 0) == 0 ? key.substr(p.size()) : key);
}

// A layout package read straight from the asset folder (or from `dir` for test packages).
inline plat::ui::Package* addPackage(const std::string& name, const std::string& dir = "Assets/Game/fgui/") {
    const std::string prefix = dir + name + "/" + name;
    const std::string file = dir.rfind("Assets/", 0) == 0 ? assetPath(prefix + "_fui.bytes") : prefix + "_fui.bytes";
    return plat::ui::Package::addPackage(
        readFile(file), prefix,
        [](const std::string& n, const std::string& ext, plat::ui::ResourceType, plat::ui::Package::LoadDone done) {
            done(plat::ui::UiTexture::fromPngFile(n.rfind("Assets/", 0) == 0 ? assetPath(n + ext) : n + ext));
        });
}

class AdFixture : public nwtest::ProgressionFixture {
  protected:
    using Strings = std::vector<std::string>;

    void SetUp() override {
        db::tessel_db::reset();
        nwtest::ProgressionFixture::SetUp();
        startUi();
    }
    void TearDown() override {
        stopUi();
        db::tessel_db::reset();
        nwtest::ProgressionFixture::TearDown();
    }

    void startUi(float w = 1024, float h = 576) {
        plat::ui::Ticker::reset();
        plat::ui::Package::removeAllPackages();
        Director::reset();
        uiRoot = std::make_shared<plat::ui::Root>();
        uiRoot->setScreenSize(w, h);
        uiRoot->setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        Director::init();
        for (const char* p : {"base", "channel", "main"})
            ASSERT_NE(addPackage(p), nullptr) << p;
        KVWebRequest::Init();
        audio = &engine().service<plat::AudioService>().useRecording();
        mgrSound::clipLoader = [](const std::string& key, mgrSound::ClipCallback done) {
            done(std::make_shared<plat::AudioClip>(key, std::vector<uint8_t>{}));
        };
        root->addComponent<mgrSound>();
    }
    void stopUi() {
        Director::disposeAllPanel();
        Director::reset();
        if (uiRoot) uiRoot->dispose();
        uiRoot.reset();
        plat::ui::Ticker::reset();
        plat::ui::Package::removeAllPackages();
    }

    // Frames of the engine and the UI.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            step();
            if (uiRoot) uiRoot->update(kDt);
            KVEventDispatcher::Update();
        }
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    // Remote configuration as the facade applies it, then the ad manager's rebuild.
    static void tessel(const plat::Json& values) {
        ASSERT_TRUE(db::tessel_db::assign(values));
        mgrAdv::hotfixTessel();
    }
    // Every video point on (ratio 100), nothing else changed.
    static void videosOn() {
        std::string list = "100";
        for (int i = 1; i < 21; ++i)
            list += ";100";
        tessel({{"ad_video_ratios", list}});
    }

    // Test rules for the stand-in (precede the profile's).
    void rules(const std::string& json) { ASSERT_TRUE(standin->addRules(json)); }

    // The advert events in order: "<event>:<point>" or "VIDEO:true|false", "TIP:<text>".
    void recordEvents() {
        auto add = [this](const char* ev) {
            KVEventDispatcher::RegisterCommonEvent(ev, [this, ev](const std::any& d) {
                if (const auto* u = std::any_cast<AdvUserData>(&d))
                    events.push_back(std::string(ev) + ":" + u->advName.value_or("") + ":" + u->param.value_or(""));
                else if (const auto* b = std::any_cast<bool>(&d))
                    events.push_back(std::string(ev) + ":" + (*b ? "true" : "false"));
                else if (const auto* s = std::any_cast<std::string>(&d))
                    events.push_back(std::string(ev) + ":" + *s);
                else if (const auto* n = std::any_cast<NativeAdvLoadedData>(&d))
                    events.push_back(std::string(ev) + ":" + n->userData.advName.value_or("") + ":" +
                                     (n->nativeData ? n->nativeData->url.value_or("<null>") : "<none>"));
                else
                    events.push_back(ev);
            });
        };
        for (const char* ev : {BASE_MSG::SDK_VIDEO_VISIBLE, BASE_MSG::ADV_SHOW_SUC, BASE_MSG::ADV_SHOW_FAIL,
                               BASE_MSG::ADV_CLICK_SUC, BASE_MSG::NATIVE_ADV_LOADED, BASE_MSG::ADV_CLOSE_NATIVE,
                               BASE_MSG::UI_SHOW_TIP})
            add(ev);
    }
    std::vector<std::string> events;

    // The requests the stand-in received with this path.
    std::vector<plat::Json> received(const std::string& cmd) const {
        std::vector<plat::Json> out;
        for (const auto& r : standin->received())
            if (r.cmd == cmd) out.push_back(r.data);
        return out;
    }
    // A member of the JSON text in a request's userData.
    static plat::Json userDataOf(const plat::Json& data, const std::string& member) {
        auto j = plat::tryParseJson(data.value("userData", std::string()));
        return j && j->is_object() ? j->value(member, plat::Json()) : plat::Json();
    }

    // Music playing on the recording backend.
    void playMusic() {
        mgrSound::playMusic("bgm_outskirts.ogg", true);
        ASSERT_TRUE(audio->isMusicPlaying());
    }
    bool musicPlaying() const { return audio->isMusicPlaying(); }

    std::shared_ptr<plat::ui::Root> uiRoot;
    plat::RecordingAudioBackend* audio = nullptr;
};

} // namespace adtest
