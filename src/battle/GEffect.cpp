#include "battle/GEffect.h"

#include "core/ResLoader.h"
#include "core/Seams.h"
#include "core/Timer.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/core/Engine.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"
#include "platform/ui/Widgets.h"
#include "ui/Director.h"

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

GEffect::~GEffect() {
    token_.reset();
}

void GEffect::load(const std::string& url, OnLoad onLoad) {
    if (url.empty()) return;
    std::weak_ptr<Token> weak = token_;
    ResLoader::loadResHandle(url, std::string(), [weak, onLoad, url](const plat::AssetHandle& h) {
        auto t = weak.lock();
        if (!t) return;
        GEffect& self = *t->self;
        if (self.isDisposed || self.loaded_) return;
        // A decoded template, or one parsed from the asset's text.
        std::shared_ptr<const plat::Template> tpl = h.get<plat::Template>();
        std::string why;
        if (!tpl)
            if (auto text = h.get<plat::TextAsset>()) tpl = plat::Template::parse(text->text(), url, &why);
        plat::SceneObject* container = self.gameObject.get();
        if (!tpl || !container) {
            plat::Log::warn("GEffect: cannot load " + url + (why.empty() ? "" : ": " + why));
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
    isDisposed = true;
    if (plat::SceneObject* o = gameObject.get()) o->world().destroyImmediate(o);
    gameObject = {};
    ps.clear();
}

namespace {

// UI effects alive now, each with the node that shows it.
struct UiEffect {
    std::shared_ptr<GEffect> fx;
    std::shared_ptr<plat::ui::Graph> holder;
};
std::vector<UiEffect>& uiEffects() {
    static std::vector<UiEffect> list;
    return list;
}

void endUiEffect(const GEffect* fx) {
    auto& list = uiEffects();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->fx.get() != fx) continue;
        UiEffect done = std::move(*it);
        list.erase(it);
        if (!done.fx->isDisposed) done.fx->dispose();
        done.holder->removeFromParent();
        return;
    }
}

// How long a UI effect may take to load before it is given up.
constexpr float kUiLoadSlack = 5.0f;

[[maybe_unused]] const bool kUiEffectsReset = (plat::Engine::addResetHook([] { uiEffects().clear(); }), true);

} // namespace

void GEffect::fillSeam() {
    Seams::fill([] {
        Seams::GEffect = [](const std::string& url, plat::Vec3 stagePos, int order, float time) {
            plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::UI_TOP);
            if (!layer || url.empty()) return;
            auto holder = std::make_shared<plat::ui::Graph>();
            holder->setName("GEffect");
            holder->setTouchable(false);
            const plat::Vec2 local = layer->globalToLocal({stagePos.x, stagePos.y});
            holder->setXY(local.x, local.y);
            layer->addChild(holder);
            auto fx = std::make_shared<GEffect>(url, [holder, order, time](GEffect& e) {
                plat::SceneObject* obj = e.gameObject.get();
                if (!obj) return;
                obj->setLayerRecursively(plat::Layers::UI);
                auto wrapper = std::make_shared<plat::ui::EngineWrapper>(obj);
                wrapper->sortingOrder = order;
                holder->setNativeObject(wrapper);
                e.setOrderInLayer(order);
                e.play(time);
                const GEffect* self = &e;
                Timer::callLater(time, [self] { endUiEffect(self); });
            });
            const GEffect* self = fx.get();
            uiEffects().push_back({std::move(fx), holder});
            // A load that never arrives leaves nothing behind.
            Timer::callLater(time + kUiLoadSlack, [self] { endUiEffect(self); });
        };
    });
}
