/*
 * Turns requests from game code into short-lived feedback: tips go out as events, dialogs and item
 * screens through Seams, flashes, the banner and flying icons as widgets on Director layers, and
 * world effects as template instances. A world effect takes the longest path: alertEffect gets its
 * template from cachedTemplate, wakes an idle instance or makes a new one, and a PooledEffect on
 * that instance counts down and returns it to the pool of its key. Parsed templates, effect pools
 * and the banner icon with its timer outlive a single call; reset drops them all.
 */
#include "progression/mgrAlert.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/Pool.h"
#include "core/ResLoader.h"
#include "core/Timer.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/core/Engine.h"
#include "platform/data/Fmt.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Widgets.h"
#include "progression/mItem.h"
#include "ui/Director.h"
#include "ui/ToolsUI.h"

using plat::ui::Graph;
using plat::ui::UiTween;

namespace {
// The comma expression adds the hook and then yields true, so registration happens while this
// constant is initialised; its value is not read.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrAlert::reset(); }), true);

// The localised name of an item, or null when it has no row (the lookup logs).
std::optional<std::string> itemName(const std::string& itemId) {
    const db_d::item_db* row = db::get_item_db(itemId);
    if (!row) return std::nullopt;
    return mgrLanguage::get(row->name);
}

// Gives a zero size when there is no root, so callers get a size of 0 by 0 and not a failure.
plat::Vec2 stageSize() {
    plat::ui::Root* root = plat::ui::Root::inst();
    return root ? plat::Vec2{root->width(), root->height()} : plat::Vec2{};
}

// Declared ahead because EffectPool holds references to it, while its giveBack needs the complete
// EffectPool.
class PooledEffect;

// World effects of one key that play again. Only templates made of particle systems alone are
// pooled: those restart as a new instance starts.
struct EffectPool {
    // The template the idle instances were made from. alertEffect compares it by pointer, so a
    // template parsed again counts as new even if its text is the same.
    std::shared_ptr<const plat::Template> tpl;
    uint64_t generation = 0;      // a new one whenever the template or the pools are replaced
    std::optional<bool> reusable; // known from the first instance
    // Inactive instances ready to play again, taken from the back. An entry may have died since it
    // was listed, so get() has to be checked before use.
    std::vector<plat::CompRef<PooledEffect>> idle;
};
std::map<std::string, EffectPool, std::less<>> gEffectPools;
// Only ever grows, and reset leaves it alone: an instance made before a reset must not match a
// pool created later under the same key.
uint64_t gNextGeneration = 1;

// On the root of a pooled effect: counts its time down and hands it back to its pool when the
// time is up or, earlier, when all its particles are over (nothing is shown from then on).
class PooledEffect : public plat::Component {
  public:
    std::string key;
    uint64_t generation = 0;
    // Time still to run, lowered by the frame's delta on every update.
    float left = 0;
    std::vector<plat::CompRef<plat::ParticleSystem>> systems;

    // Every system as a new instance has it: playing from the start when it plays on awake,
    // stopped and empty otherwise.
    void replay(float time) {
        left = time;
        for (auto& r : systems)
            if (plat::ParticleSystem* p = r.get()) {
                if (p->playOnAwake)
                    p->play(false);
                else
                    p->stop(false, true);
            }
    }

    // Back to the idle list of its key, or destroyed when the pool was replaced since.
    void giveBack() {
        // Uses find and not operator[], so an effect coming back after reset does not create an
        // empty pool for its key.
        plat::SceneObject& o = object();
        auto it = gEffectPools.find(key);
        // An effect started under generation 3 whose pool has since become generation 4 is
        // destroyed here; listing it would let a later call replay the old template.
        if (it == gEffectPools.end() || it->second.generation != generation) {
            o.world().destroy(&o);
            return;
        }
        // Emptied before it goes idle, so no particles of this play are left on the object when it
        // is activated again.
        for (auto& r : systems)
            if (plat::ParticleSystem* p = r.get()) p->stop(false, true);
        o.setActive(false);
        it->second.idle.push_back(refAs<PooledEffect>());
    }

    // With 2 units to run and steps of 0.5 the effect goes back on the fourth update, or sooner
    // once no system is alive. An instance without particle systems goes back on its first update.
    void onUpdate() override {
        left -= plat::Engine::get().time().deltaTime();
        if (left <= 0 || !playing()) giveBack();
    }

  private:
    // A system whose reference is gone counts as over, so a partly destroyed effect can still
    // finish.
    bool playing() const {
        for (const auto& r : systems)
            if (const plat::ParticleSystem* p = r.get(); p && p->isAlive()) return true;
        return false;
    }
};

// Particle systems are all the object and everything below it hold.
bool particlesOnly(const plat::SceneObject& o) {
    // One other component anywhere in the tree is enough to refuse pooling, because replay
    // restarts nothing but particle systems. An object without components or children passes.
    for (size_t i = 0; i < o.componentCount(); ++i)
        if (!o.componentAt(i)->is<plat::ParticleSystem>()) return false;
    for (size_t i = 0; i < o.childCount(); ++i)
        if (!particlesOnly(*o.child(i))) return false;
    return true;
}

} // namespace

void mgrAlert::reset() {
    currencyWorldPos = {};
    downTextIcon.reset();
    // Stopped before the handle is dropped, since afterwards nothing here could reach the timer
    // any more.
    if (downTextIconTimer) downTextIconTimer->stop();
    downTextIconTimer.reset();
    parsedTemplates.clear();
    // Instances out of their pool now are destroyed when they come back.
    gEffectPools.clear();
    // The pools "IconAnim" and "number" go with the pool's own reset.
}

// ---- tips and dialogs ----------------------------------------------------------------------

void mgrAlert::alertText(const std::string& text) {
    // Only dispatches the event; whoever listens to UI_SHOW_TIP does the showing. The formatted,
    // "not enough" and "received" tips all end here.
    KVEventDispatcher::DispatchEventImm(BASE_MSG::UI_SHOW_TIP, text);
}

void mgrAlert::alertFmtText(const std::string& fmt, const std::vector<std::string>& args) {
    // The formatter takes a pointer and a length, so the strings are first gathered into one
    // contiguous argument list.
    std::vector<plat::FmtArg> list(args.begin(), args.end());
    alertText(plat::Fmt::formatArgs(fmt, list.data(), list.size()));
}

void mgrAlert::alertDialog(const std::string& desc, Callback onYes, Callback onNo) {
    // Both overloads meet in the one with a title; an empty title stands for none given.
    alertDialog(desc, std::string(), std::move(onYes), std::move(onNo));
}

void mgrAlert::alertDialog(const std::string& desc, const std::string& title, Callback onYes, Callback onNo) {
    Seams::PanelDialog(DialogContext{title, desc, std::move(onYes), std::move(onNo)});
}

void mgrAlert::alertNoEnough(const std::string& itemId) {
    const std::optional<std::string> name = itemName(itemId);
    // Without an item row there is no name to put into the text, so no tip is shown.
    if (!name) return;
    alertText(plat::Fmt::format(mgrLanguage::get(LANG_NO_ENOUGH), *name));
}

void mgrAlert::alertItemByText(const std::string& itemId, int count, const Callback&) {
    const std::optional<std::string> name = itemName(itemId);
    if (!name) return;
    alertText(plat::Fmt::format(mgrLanguage::get(LANG_ITEM_GET), *name, count));
}

void mgrAlert::alertSuit(const std::string& suitId) {
    // Only the id is filled in; the other fields keep the defaults of ItemInfo.
    ItemInfo info;
    info.itemId = suitId;
    Seams::PanelItemGet(info, nullptr);
}

// ---- flashes -------------------------------------------------------------------------------

void mgrAlert::flash(plat::Color color, float in, float hold, float out, Callback atFull) {
    // Runs as a chain: fade in, atFull, wait for hold, fade out, dispose. For playBlackFlash(1)
    // that is full black at 0.3, fading from 1.3 and gone at 1.6. Without the top layer nothing is
    // run, atFull included.
    plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::TOP);
    if (!layer) return;
    const plat::Vec2 size = stageSize();
    auto rect = std::make_shared<Graph>();
    rect->setSize(size.x, size.y);
    rect->drawRect(size.x, size.y, 1, color, color);
    // Starts invisible, otherwise the fade to 1 would have nothing to change.
    rect->setAlpha(0);
    layer->addChild(rect);
    // The tween callbacks hold the rectangle weakly, so they do not keep it alive after the layer
    // lets go of it.
    std::weak_ptr<Graph> weak = rect;
    UiTween::fade(rect.get(), 1, in)->onComplete([weak, hold, out, atFull = std::move(atFull)] {
        // Called before the rectangle is looked up, because the callback may itself tear down the
        // layer; the check below then ends the chain.
        if (atFull) atFull();
        auto g = weak.lock();
        if (!g || g->isDisposed()) return;
        UiTween::fade(g.get(), 0, out)->setDelay(hold).onComplete([weak] {
            if (auto r = weak.lock()) r->dispose();
        });
    });
}

void mgrAlert::playBlackFlash(float time, Callback startDelayCallback) {
    flash(plat::Color::black(), 0.3f, time, 0.3f, std::move(startDelayCallback));
}

void mgrAlert::playPhotoFlash() {
    // Nearly instant to full white, no hold, then a slower fade, with nothing to call at the peak.
    flash(plat::Color::white(), 0.08f, 0, 0.5f, nullptr);
}

// ---- effects -------------------------------------------------------------------------------

void mgrAlert::alertUiEffect(const std::string& url, plat::Vec2 pos, float time) {
    alertUiEffect(url, plat::Vec3{pos.x, pos.y, 0}, time);
}

void mgrAlert::alertUiEffect(const std::string& url, plat::Vec3 pos, float) {
    plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::UI_TOP);
    if (!layer) return;
    // The position comes in the layer's own coordinates and is converted to global ones; z is
    // passed on unchanged.
    const plat::Vec2 world = layer->localToGlobal({pos.x, pos.y});
    // Plays for one second whatever time was asked for.
    Seams::GEffect(url, plat::Vec3{world.x, world.y, pos.z}, 3000, 1.0f);
}

std::shared_ptr<const plat::Template> mgrAlert::cachedTemplate(const std::string& key) {
    const plat::AssetHandle h = ResLoader::getCacheHandle(key);
    // An asset that is already a template is used as it is; only text goes through the parse cache
    // below.
    if (auto tpl = h.get<plat::Template>()) return tpl;
    auto text = h.get<plat::TextAsset>();
    if (!text) return nullptr;
    // Templates arrive as text; each is parsed once and kept with the asset.
    auto it = parsedTemplates.find(key);
    // The parsed result counts only while the very same text asset is alive. After an unload and
    // reload the weak pointer no longer yields this asset, so the new text is parsed.
    if (it != parsedTemplates.end() && it->second.first.lock() == text) return it->second.second;
    std::string err;
    std::shared_ptr<const plat::Template> tpl = plat::Template::parse(text->text(), key, &err);
    if (!tpl) plat::Log::error("mgrAlert.alertEffect " + key + ": " + err);
    // A failed parse is stored too, as null, so a broken template is parsed and logged once per
    // loaded asset and not on every call.
    parsedTemplates.insert_or_assign(key, std::make_pair(std::weak_ptr<plat::TextAsset>(text), tpl));
    return tpl;
}

void mgrAlert::alertEffect(const std::string& key, plat::Vec3 worldPos, float time) {
    auto tpl = cachedTemplate(key);
    if (!tpl) return;
    // Creates an empty pool on first use; its template is null, so the next check fills it in.
    EffectPool& pool = gEffectPools[key];
    if (pool.tpl != tpl) {
        // A new template: what was made from the old one goes.
        for (const auto& r : pool.idle)
            if (PooledEffect* fx = r.get()) fx->world().destroy(&fx->object());
        // The new generation makes giveBack destroy old instances still playing, and reusable is
        // unknown again because the new template may hold other components.
        pool = EffectPool{tpl, gNextGeneration++, std::nullopt, {}};
    }
    while (!pool.idle.empty()) {
        PooledEffect* fx = pool.idle.back().get();
        pool.idle.pop_back();
        if (!fx) continue; // gone with its scene
        // Moved while still inactive, so the effect does not appear at the place of its last play.
        fx->transform().setPosition(worldPos);
        fx->object().setActive(true);
        fx->replay(time);
        // Shown for no time, as a new instance destroyed at once.
        if (time <= 0) fx->giveBack();
        return;
    }
    plat::InstantiateOptions opt;
    opt.worldPosition = worldPos;
    plat::SceneObject* obj = plat::instantiate(*tpl, opt);
    if (!obj) return;
    // Decided once per template from the first instance. It must come before PooledEffect is added
    // below, as that component would make particlesOnly fail.
    if (!pool.reusable) pool.reusable = particlesOnly(*obj);
    if (!*pool.reusable) {
        // An instance that cannot be replayed is left to the world to destroy when its time is up,
        // and the next call makes another.
        plat::Engine::get().world().destroyAfter(obj, time);
        return;
    }
    auto* fx = obj->addComponent<PooledEffect>();
    fx->key = key;
    fx->generation = pool.generation;
    fx->left = time;
    for (plat::ParticleSystem* p : obj->getComponentsInChildren<plat::ParticleSystem>(true)) {
        // Its buffers stay for the next play.
        p->keepBuffers = true;
        fx->systems.push_back(p->refAs<plat::ParticleSystem>());
    }
    // Follows the same rule as for a reused instance, so a call with no time leaves the new object
    // idle in the pool.
    if (time <= 0) fx->giveBack();
}

// ---- flying icons --------------------------------------------------------------------------

std::unique_ptr<mgrAlert::PooledView> mgrAlert::takeIcon(const std::string& url) {
    // The pool may have nothing to give, and a record may come without a widget, so both are
    // checked and made when needed.
    auto slot = Pool::Inst().getByKey<PooledView>(POOL_ICON, false);
    if (!slot) slot = std::make_unique<PooledView>();
    if (!slot->view) slot->view = Seams::IconAnim.create();
    Seams::IconAnim.setUrl(slot->view, url);
    if (slot->view) {
        // An earlier flight may have left another scale, as bezierTo does, so the icon is put back
        // to normal before reuse.
        slot->view->setScale(1, 1);
        slot->view->setAlpha(1);
    }
    return slot;
}

void mgrAlert::alertCoinToCurrency(float time, const plat::ui::Node* from, int count) {
    // Without a source node the coins start from (0, 0).
    alertCoinToCurrency(time, from ? from->globalPosition() : plat::Vec2{}, count);
}

void mgrAlert::alertCoinToCurrency(float time, plat::Vec2 from, int count) {
    const db_d::item_db* coin = db::get_item_db("2");
    if (!coin || coin->icon.empty()) return;
    // Each coin takes its own icon and flies on its own; a count of zero or less shows nothing.
    for (int i = 0; i < count; ++i)
        burstOutAndJumpTo(coin->icon, time, {from.x, from.y, 0}, {currencyWorldPos.x, currencyWorldPos.y, 0},
                          0.5f, nullptr);
}

void mgrAlert::burstOutAndJumpTo(const std::string& url, float time, plat::Vec3 from, plat::Vec3 to,
                                 float scale, Callback callback) {
    // std::function needs a callable that can be copied, so the unique_ptr becomes a shared one
    // before the lambda captures it.
    auto slot = std::shared_ptr<PooledView>(takeIcon(url));
    View view = slot->view;
    if (view)
        if (plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::UI_TOP)) layer->addChild(view);
    // On arrival the widget leaves the UI tree, then a new record sharing it goes to the pool, and
    // only then is the callback run. A callback that starts another flight can thus already reuse
    // this icon.
    Seams::IconAnim.burstOutAndJumpTo(
        view, time, {from.x, from.y}, {to.x, to.y}, scale, [slot, callback = std::move(callback)] {
            if (slot->view) slot->view->removeFromParent();
            Pool::Inst().putByKey(POOL_ICON, std::make_unique<PooledView>(*slot));
            if (callback) callback();
        });
}

void mgrAlert::bezierTo(const std::string& url, float time, plat::Vec3 from, plat::Vec3 to, float scale,
                        Callback callback) {
    auto slot = std::shared_ptr<PooledView>(takeIcon(url));
    View view = slot->view;
    if (view) {
        if (plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::UI_TOP)) layer->addChild(view);
        // Grows or shrinks over the same time as the flight; takeIcon undoes the scale on the next
        // use.
        UiTween::scale(view.get(), {scale, scale}, time);
    }
    Seams::IconAnim.bezierTo(view, time, from, to, 0.5f, [slot, callback = std::move(callback)] {
        if (slot->view) slot->view->removeFromParent();
        Pool::Inst().putByKey(POOL_ICON, std::make_unique<PooledView>(*slot));
        if (callback) callback();
    });
}

// ---- banner, pop-ups, wait -----------------------------------------------------------------

void mgrAlert::alertDownText(int textIdx) {
    // The index is appended without padding: 3 gives mark_03, 12 gives mark_012.
    const std::string url = "ui://main/mark_0" + std::to_string(textIdx);
    if (downTextIcon) {
        // A banner may still be in its punch. Killing the tween leaves the scale wherever it was,
        // hence the reset that follows.
        plat::ui::Ticker::killTweensOf(downTextIcon.get());
        downTextIcon->setScale(1, 1);
        // Otherwise the previous banner's timer would take the new picture away too early.
        if (downTextIconTimer) downTextIconTimer->stop();
        Seams::IconAnim.setUrl(downTextIcon, url);
    } else {
        // The banner keeps its icon for good: it never goes back to the pool.
        downTextIcon = takeIcon(url)->view;
        // Nothing is kept or scheduled in this case, so the next call tries to get an icon again.
        if (!downTextIcon) return;
        const plat::Vec2 at = ToolsUI::getOffsetCenter(0, -200);
        downTextIcon->setXY(at.x, at.y);
    }
    if (plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::UI_TOP)) layer->addChild(downTextIcon);
    // Punch-scale by (0.5, -0.4) over 1 s: 5 vibrations dying away to the rest scale.
    plat::ui::Node* icon = downTextIcon.get();
    // Setting the icon as target is what lets killTweensOf find this tween when the next banner
    // comes early.
    UiTween::to(0, 1, 1.0f)
        ->setEase(plat::ui::Ease::Linear)
        .setTarget(icon)
        .onUpdate([icon](UiTween& t) {
            const float p = t.value();
            // At p = 0.1 the sine is 1 and wave 0.9, giving a scale of (1.45, 0.64); at p = 0.3 it
            // is -1 and wave -0.7, giving (0.65, 1.28). The factor 1 - p brings it to rest at p =
            // 1.
            const float wave = std::sin(p * 5.0f * std::numbers::pi_v<float>) * (1.0f - p);
            icon->setScale(1.0f + 0.5f * wave, 1.0f - 0.4f * wave);
        })
        .onComplete([icon] { icon->setScale(1, 1); });
    // Set to 1.3 against 1.0 for the punch, so the picture stands still for a moment before it
    // goes.
    downTextIconTimer = Timer::callLater(DOWN_TEXT_TIME, [] {
        downTextIconTimer.reset();
        if (downTextIcon) downTextIcon->removeFromParent();
    });
}

void mgrAlert::alertItemTipIcon(const std::string& itemId, int amount, plat::Vec2 gPos) {
    // Exactly (0, 0) means no position was given and is replaced by the stage centre, for example
    // (640, 360) on a 1280 by 720 stage.
    if (gPos.x == 0 && gPos.y == 0) {
        const plat::Vec2 size = stageSize();
        gPos = {size.x / 2, size.y / 2};
    }
    Seams::ViewTipIcon(itemId, amount, gPos);
}

void mgrAlert::alertNumber(plat::Vec3 screenPos) {
    auto slot = Pool::Inst().getByKey<PooledView>(POOL_NUMBER, false);
    View view = slot ? slot->view : Seams::CustomScoreBar.create();
    if (!view) return;
    if (plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::TOP)) layer->addChild(view);
    // Only x and y of the position are used, and the number shown is drawn at random, not passed
    // in.
    Seams::CustomScoreBar.play(view, screenPos.x, screenPos.y,
                               static_cast<float>(KVMath::random(1000, 9999)));
}

void mgrAlert::alertWaitPrefab(const std::string& url, Callback callback) {
    // Shown before the load is requested, so the hide in the callback cannot come first even if
    // the load finishes at once. Both calls must use the same id.
    Director::showWait("load_res");
    ResLoader::loadResHandle(url, std::string(), [callback = std::move(callback)](const plat::AssetHandle&) {
        Director::hideWait("load_res");
        if (callback) callback();
    });
}
