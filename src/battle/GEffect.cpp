/*
 * Shows a particle effect under a container object that exists from construction, while its
 * template is still loading. When the load arrives, its particle systems are collected in ps, and
 * play, stop and the sorting order act on that list. Load and timer callbacks hold only a weak
 * token, so one that outlives the effect does nothing.
 */
#include "battle/GEffect.h"

#include "core/ResLoader.h"
#include "core/Timer.h"
#include "platform/core/Engine.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

GEffect::GEffect(const std::string& url, OnLoad onLoad) : token_(std::make_shared<Token>(Token{this})) {
    const size_t slash = url.find_last_of('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (plat::Engine* e = plat::Engine::current()) {
        gameObject = e->world().createObject(std::move(name))->ref();
    } else {
        plat::Log::error("GEffect: no engine for " + url);
    }
    load(url, std::move(onLoad));
}

// Expires the token for pending callbacks. The container object is destroyed by dispose(), not
// here.
GEffect::~GEffect() {
    token_.reset();
}

void GEffect::load(const std::string& url, OnLoad onLoad) {
    if (url.empty()) return;
    std::weak_ptr<Token> weak = token_;
    ResLoader::loadRes<plat::Template>(url, [weak, onLoad, url](std::shared_ptr<plat::Template> tpl) {
        auto t = weak.lock();
        if (!t) return;
        GEffect& self = *t->self;
        // Checked on arrival rather than at request time, because dispose() or another load may
        // have finished in between.
        if (self.isDisposed || self.loaded_) return;
        plat::SceneObject* container = self.gameObject.get();
        if (!tpl || !container) {
            plat::Log::warn("GEffect: cannot load " + url);
            return;
        }
        plat::InstantiateOptions opt;
        opt.parent = container;
        plat::SceneObject* inst = plat::instantiate(*tpl, opt);
        if (!inst) return;
        self.loaded_ = true;
        for (plat::ParticleSystem* p : inst->getComponentsInChildren<plat::ParticleSystem>(true))
            self.ps.push_back(p->refAs<plat::ParticleSystem>());
        if (onLoad) onLoad(self);
    });
}

void GEffect::play(float time) {
    // A play before the load has arrived is dropped whole: the self-dispose timer is not started
    // either, so call it from onLoad or later.
    if (!loaded_) return;
    for (auto& r : ps)
        if (auto* p = r.get()) p->play();
    if (time > 0) {
        std::weak_ptr<Token> weak = token_;
        Timer::callLater(
            time,
            [weak] {
                if (auto t = weak.lock()) t->self->dispose();
            },
            Timer::Owner(gameObject));
    }
}

void GEffect::stop() {
    for (auto& r : ps)
        if (auto* p = r.get()) p->stop();
}

void GEffect::setOrderInLayer(int value) {
    for (auto& r : ps)
        if (auto* p = r.get()) p->sortingOrder = value;
}

void GEffect::dispose() {
    // Set first, so a load still under way is refused on arrival.
    isDisposed = true;
    if (plat::SceneObject* o = gameObject.get()) o->world().destroyImmediate(o);
    gameObject = {};
    ps.clear();
}
