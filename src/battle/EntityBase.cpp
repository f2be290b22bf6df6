#include "battle/EntityBase.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "battle/BehaviourScript.h"
#include "battle/SpriteSheetPlayer.h"
#include "core/KVMath.h"
#include "core/ObjExtentions.h"
#include "core/ResLoader.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

int EntityBase::globalObjectId = 0;
bool (*EntityBase::screenContains)(plat::Vec2) = nullptr;

namespace {

// Parsed view templates by key: the loader caches the text, the entities share its parse.
std::map<std::string, std::shared_ptr<const plat::Template>>& templates() {
    static std::map<std::string, std::shared_ptr<const plat::Template>> t;
    return t;
}

// The last template found with every nested template parsed: it stays so until the cache is cleared.
std::shared_ptr<const plat::Template>& lastReady() {
    static std::shared_ptr<const plat::Template> t;
    return t;
}

// Why a key's text does not parse, kept so a broken template is parsed once.
std::map<std::string, std::string>& brokenTemplates() {
    static std::map<std::string, std::string> t;
    return t;
}

const bool s_resetHook = [] {
    plat::Engine::addResetHook([] {
        EntityBase::globalObjectId = 0;
        EntityBase::screenContains = nullptr;
        EntityBase::clearTemplateCache();
    });
    return true;
}();

// The template behind a loaded asset: decoded, or parsed from its text once. Null (with the
// reason) when the asset is missing or is not a template.
std::shared_ptr<const plat::Template> templateOf(const std::string& key, const plat::AssetHandle& h,
                                                 std::string& why) {
    if (auto t = h.get<plat::Template>()) return t;
    auto text = h.get<plat::TextAsset>();
    if (!text) {
        why = "missing";
        return nullptr;
    }
    auto& cache = templates();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (auto it = brokenTemplates().find(key); it != brokenTemplates().end()) {
        why = it->second;
        return nullptr;
    }
    auto tpl = plat::Template::parse(text->text(), key, &why);
    if (tpl)
        cache.emplace(key, tpl);
    else
        brokenTemplates().emplace(key, why);
    return tpl;
}

// Nested templates ("instance" nodes) of the views, answered from the parsed views.
class ViewTemplates : public plat::TemplateEnv {
  public:
    std::shared_ptr<void> asset(const std::string&, const std::string&) const override { return nullptr; }
    std::shared_ptr<const plat::Template> nested(const std::string& key) const override {
        auto it = templates().find(key);
        return it == templates().end() ? nullptr : it->second;
    }
};

// Nested keys of a template (at any depth) that are not parsed yet.
void missingNested(const plat::Template& tpl, std::set<std::string>& seen, std::vector<std::string>& out) {
    for (const std::string& key : tpl.templateRefs()) {
        if (!seen.insert(key).second) continue;
        auto it = templates().find(key);
        if (it != templates().end())
            missingNested(*it->second, seen, out);
        else
            out.push_back(key);
    }
}

// True when every nested template of `tpl` (at any depth) is parsed already: the common case of
// a view made again, answered without the bookkeeping of a load. Deep or cyclic nesting says no
// and takes the full path.
bool nestedReady(const plat::Template& tpl, int depth = 0) {
    if (depth > 8) return false;
    for (const std::string& key : tpl.templateRefs()) {
        auto it = templates().find(key);
        if (it == templates().end() || !nestedReady(*it->second, depth + 1)) return false;
    }
    return true;
}

// nestedReady for a view made again and again, answered from the last one found ready.
bool nestedReady(const std::shared_ptr<const plat::Template>& tpl) {
    if (tpl == lastReady()) return true;
    if (!nestedReady(*tpl)) return false;
    lastReady() = tpl;
    return true;
}

struct NestedLoad {
    std::function<void()> done;
    std::set<std::string> failed;
    int pending = 0;
};

// Loads the nested templates of `tpl`, then calls done (at once when there are none). One that
// cannot be had is left to the instantiation, which logs it.
void loadNested(const std::shared_ptr<const plat::Template>& tpl, const std::shared_ptr<NestedLoad>& st) {
    std::set<std::string> seen = st->failed;
    std::vector<std::string> missing;
    missingNested(*tpl, seen, missing);
    if (missing.empty()) {
        st->done();
        return;
    }
    st->pending += static_cast<int>(missing.size());
    for (const std::string& key : missing) {
        ResLoader::loadResHandle(key, std::string(), [tpl, st, key](const plat::AssetHandle& h) {
            std::string why;
            if (auto inner = templateOf(key, h, why))
                templates().emplace(key, inner);
            else
                st->failed.insert(key);
            if (--st->pending == 0) loadNested(tpl, st);
        });
    }
}

} // namespace

EntityBase::EntityBase() = default;

EntityBase::~EntityBase() = default;

void EntityBase::clearTemplateCache() {
    templates().clear();
    brokenTemplates().clear();
    lastReady().reset();
}

void EntityBase::newObjectId() {
    objectId = globalObjectId;
    globalObjectId += 1;
}

void EntityBase::init() {
    newObjectId();
}

void EntityBase::reuse() {
    newObjectId();
    if (plat::SceneObject* v = view()) v->setActive(true);
    isDead = false;
}

void EntityBase::unuse() {
    setParent(nullptr);
    if (plat::SceneObject* v = view()) v->setActive(false);
    setVisible(true);
    setAutoRemove(false);
    objectId = -1;
    isDead = true;
}

void EntityBase::dispose() {
    bLoaded = false;
    isDead = true;
    ObjExtentions::DestorySelfImm(view());
    gameObject.reset();
    animPlayer.reset();
    ReuseImp::dispose();
}

void EntityBase::LoadView(const std::string& path) {
    if (bLoaded) return;
    if (path.empty()) {
        bLoaded = true;
        OnEntityLoaded();
        return;
    }
    // A cached template answers inside this call; a real load answers in a later frame, and
    // only an entity that still exists, is not disposed and is not bound takes it.
    std::weak_ptr<const void> alive = aliveToken();
    ResLoader::loadResHandle(path, std::string(), [this, alive, path](const plat::AssetHandle& h) {
        if (alive.expired() || isDisposed || bLoaded) return;
        std::string why;
        auto tpl = templateOf(path, h, why);
        if (!tpl) {
            OnEntityLoadFailed(path, why);
            return;
        }
        if (nestedReady(tpl)) {
            instantiateView(path, tpl);
            return;
        }
        auto st = std::make_shared<NestedLoad>();
        st->done = [this, alive, path, tpl] {
            if (alive.expired() || isDisposed || bLoaded) return;
            instantiateView(path, tpl);
        };
        loadNested(tpl, st);
    });
}

void EntityBase::instantiateView(const std::string& path, const std::shared_ptr<const plat::Template>& tpl) {
    static const ViewTemplates env;
    plat::InstantiateOptions options;
    options.env = &env;
    if (std::vector<plat::DeferredChild>* parts = lazyViewParts()) {
        parts->clear();
        options.defer = lazyViewChildren();
        options.deferred = parts;
    }
    plat::SceneObject* v = plat::instantiate(*tpl, options);
    if (!v) {
        OnEntityLoadFailed(path, "empty");
        return;
    }
    bindView(v);
}

plat::SceneObject* EntityBase::buildLazyViewChild(std::string_view name) {
    std::vector<plat::DeferredChild>* parts = lazyViewParts();
    if (!parts) return nullptr;
    for (plat::DeferredChild& d : *parts) {
        if (!d.pending() || d.name() != name) continue;
        plat::SceneObject* built = d.build();
        if (built) onLazyViewChildBuilt(*built);
        return built;
    }
    return nullptr;
}

void EntityBase::OnEntityLoadFailed(const std::string& path, const std::string& why) {
    plat::Log::error("EntityBase.LoadView: no view template [{}] ({})", path, why);
}

void EntityBase::bindView(plat::SceneObject* v) {
    if (bLoaded || !v) return;
    gameObject = v->ref();
    v->transform().setLocalPosition({_bornPosition.x, _bornPosition.y, v->transform().localPosition().z});
    v->transform().setLocalScale({_bornScale, _bornScale, 1});
    if (auto* p = v->getComponentInChildren<SpriteSheetPlayer>(true)) {
        animPlayer = p->refAs<SpriteSheetPlayer>();
        plat::Vec3 s = p->transform().localScale();
        viewScale = {s.x, s.y};
        if (plat::SpriteRenderer* r = p->render.get()) {
            r->setEnabled(_visible);
            originColor = r->color;
        }
        originFPS = p->fps;
    }
    v->addComponent<BehaviourScript>()->setEntity(this);
    if (EntityBase* par = parent())
        if (plat::SceneObject* pv = par->view()) v->setParent(pv, false);
    bLoaded = true;
    OnEntityLoaded();
}

void EntityBase::Update(float dt) {
    if (!bLoaded) return;
    fsm.updateState(dt);
    updateSortOrder();
}

void EntityBase::updateSortOrder() {
    SpriteSheetPlayer* p = animPlayer.get();
    plat::SceneObject* v = view();
    if (!p || !v) return;
    if (plat::SpriteRenderer* r = p->render.get()) {
        const auto order = static_cast<int32_t>(std::nearbyint(v->transform().position().y * kSortPerUnit));
        // Most frames the order holds: the renderer is then only read, not dirtied.
        if (r->sortingOrder != order) r->sortingOrder = order;
    }
}

void EntityBase::setBornPosition(plat::Vec2 p) {
    _bornPosition = p;
    if (plat::SceneObject* v = view())
        v->transform().setLocalPosition({p.x, p.y, v->transform().localPosition().z});
}

void EntityBase::setBornScale(float s) {
    _bornScale = s;
    if (plat::SceneObject* v = view()) v->transform().setLocalScale({s, s, 1});
}

void EntityBase::setVisible(bool v) {
    _visible = v;
    if (SpriteSheetPlayer* p = animPlayer.get())
        if (plat::SpriteRenderer* r = p->render.get()) r->setEnabled(v);
}

EntityBase* EntityBase::parent() const {
    if (!_parent || _parentAlive.expired() || _parent->objectId != _parentId) return nullptr;
    return _parent;
}

void EntityBase::setParent(EntityBase* p) {
    _parent = p;
    _parentId = p ? p->objectId : 0;
    _parentAlive = p ? p->aliveToken() : std::weak_ptr<const void>();
    plat::SceneObject* v = view();
    if (!v) return;
    plat::SceneObject* pv = p ? p->view() : nullptr;
    if (pv)
        v->setParent(pv, false);
    else
        v->setParent(nullptr, true);
}

bool EntityBase::isVisible() const {
    return screenContains && screenContains(position());
}

plat::Vec2 EntityBase::position() const {
    plat::SceneObject* v = view();
    return v ? v->transform().position().xy() : _bornPosition;
}

void EntityBase::setPosition(plat::Vec2 p) {
    if (plat::SceneObject* v = view()) {
        plat::Vec3 w = v->transform().position();
        v->transform().setPosition({p.x, p.y, w.z});
    } else {
        _bornPosition = p;
    }
}

plat::Vec3 EntityBase::positionV3() const {
    plat::Vec2 p = position();
    return {p.x, p.y, 0};
}

void EntityBase::setPositionV3(plat::Vec3 p) {
    if (plat::SceneObject* v = view())
        v->transform().setPosition(p);
    else
        _bornPosition = p.xy();
}

plat::Vec2 EntityBase::getDropPosition() const {
    plat::Vec2 p = position();
    int a = KVMath::random(-10, 10);
    int b = KVMath::random(-10, 10);
    return {p.x + static_cast<float>(a) * 0.02f, p.y + static_cast<float>(b) * 0.02f};
}
