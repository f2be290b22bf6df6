/*
 * Places UI nodes against the screen edges, searches and removes scene objects, and fills
 * renderers and loaders with images. The Widget functions only choose directions; anchor() does
 * the work, starting from a position saved on the node itself. Sprite loading takes the atlas from
 * ResLoader, at once or in a callback, and hands it to setFromAtlas(). Callbacks may run after
 * their target is gone, so they hold weak references and check them again. Most functions accept
 * null and then do nothing or return an empty result.
 */
#include "core/ObjExtentions.h"

#include "core/ResLoader.h"
#include "core/mgrLanguage.h"
#include "platform/core/DesignSize.h"
#include "platform/core/Engine.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "platform/ui/Root.h"
#include "platform/ui/Widgets.h"

using namespace plat::ui;

namespace {
// Root height beyond this adds nothing to the vertical margin: a root 700 high counts as 648.
constexpr float kMaxUiH = 648;
}

// Half of the width the root has beyond the design surface, so a root 100 units wider gives 50 on
// each side. A narrower root gives a negative margin, which moves anchored nodes inwards; without
// a root it is 0.
float ObjExtentions::uiOffsetX() {
    Root* r = Root::inst();
    return r ? (r->width() - plat::kDesignSize.units().x) / 2 : 0.0f;
}

float ObjExtentions::uiOffsetY() {
    Root* r = Root::inst();
    return r ? (std::min(r->height(), kMaxUiH) - plat::kDesignSize.units().y) / 2 : 0.0f;
}

// Saves the position only once. Later anchoring starts from the saved point, so margins do not add
// up when the screen size changes.
void ObjExtentions::initOriginPos(Node* node) {
    if (!node || node->hasOriginPos) return;
    node->originX = node->x();
    node->originY = node->y();
    node->hasOriginPos = true;
}

// dirX/dirY: -1 towards the left/top edge, +1 towards the right/bottom edge, 0 not written.
void ObjExtentions::anchor(Node* node, int dirX, int dirY) {
    if (!node) return;
    initOriginPos(node);
    // With origin 100 and margin 40, direction -1 gives 60 however often it is called. A position
    // set by other code after the origin was saved is overwritten.
    if (dirX != 0) node->setX(node->originX + dirX * uiOffsetX());
    if (dirY != 0) node->setY(node->originY + dirY * uiOffsetY());
}

// A true flag turns its axis into direction 0, which leaves that coordinate alone.
void ObjExtentions::WidgetLeftTop(Node* n, bool h, bool v) {
    anchor(n, h ? 0 : -1, v ? 0 : -1);
}
void ObjExtentions::WidgetRightTop(Node* n, bool h, bool v) {
    anchor(n, h ? 0 : 1, v ? 0 : -1);
}
void ObjExtentions::WidgetLeftBottom(Node* n, bool h, bool v) {
    anchor(n, h ? 0 : -1, v ? 0 : 1);
}
void ObjExtentions::WidgetRightBottom(Node* n, bool h, bool v) {
    anchor(n, h ? 0 : 1, v ? 0 : 1);
}
void ObjExtentions::WidgetLeft(Node* n) {
    anchor(n, -1, 0);
}
void ObjExtentions::WidgetRight(Node* n) {
    anchor(n, 1, 0);
}
void ObjExtentions::WidgetTop(Node* n) {
    anchor(n, 0, -1);
}
void ObjExtentions::WidgetBottom(Node* n) {
    anchor(n, 0, 1);
}

std::string ObjExtentions::Lang(const std::string& id) {
    return mgrLanguage::get(id);
}

// Searches depth first: a child's whole subtree is looked through before its next sibling. The
// starting object itself is not compared, and the first match wins.
plat::SceneObject* ObjExtentions::FindChild(plat::SceneObject* object, const std::string& name) {
    if (!object) return nullptr;
    for (size_t i = 0; i < object->childCount(); ++i) {
        plat::SceneObject* c = object->child(i);
        if (c->name() == name) return c;
        if (plat::SceneObject* f = FindChild(c, name)) return f;
    }
    return nullptr;
}

plat::Vec2 ObjExtentions::GetGlobalPosition(Node* node) {
    return node ? node->localToGlobal({0, 0}) : plat::Vec2{};
}

// Null both for a null node and for a node that has no engine object, so callers must check the
// result.
plat::Transform* ObjExtentions::GetTransform(Node* node) {
    plat::SceneObject* o = node ? node->engineObject() : nullptr;
    return o ? &o->transform() : nullptr;
}

void ObjExtentions::RemoveSelf(Node* node) {
    if (node && node->parent()) node->removeFromParent();
}

// The world does the deleting, so without a current engine the object is left as it is.
void ObjExtentions::DestorySelf(plat::SceneObject* object) {
    if (object)
        if (auto* e = plat::Engine::current()) e->world().destroy(object);
}

void ObjExtentions::DestorySelfImm(plat::SceneObject* object) {
    if (object)
        if (auto* e = plat::Engine::current()) e->world().destroyImmediate(object);
}

namespace {
// On failure it logs and leaves the renderer's present sprite in place. r must not be null; who
// only names the caller in the log.
bool setFromAtlas(plat::SpriteRenderer* r, const plat::SpriteAtlas* atlas, const std::string& key,
                  const std::string& name, const char* who) {
    if (!atlas) {
        plat::Log::warn("{}:找不到图集[{}]", who, key);
        return false;
    }
    plat::SpritePtr s = atlas->sprite(name);
    if (!s) {
        plat::Log::warn("{}:在图集[{}]中找不到[{}]", who, key, name);
        return false;
    }
    r->setSprite(s);
    return true;
}
} // namespace

// Works only with what getCache() returns at once and does not wait; a null atlas ends in a
// warning.
void ObjExtentions::LoadSpriteSync(plat::SpriteRenderer* sprite, const std::string& atlasRes,
                                   const std::string& spriteName) {
    if (!sprite) return;
    auto atlas = ResLoader::getCache<plat::SpriteAtlas>(atlasRes);
    setFromAtlas(sprite, atlas.get(), atlasRes, spriteName, "LoadSpriteSync");
}

void ObjExtentions::LoadSprite(plat::SpriteRenderer* sprite, const std::string& atlasRes,
                               const std::string& spriteName) {
    if (!sprite) return;
    if (ResLoader::isCached<plat::SpriteAtlas>(atlasRes)) {
        auto atlas = ResLoader::getCache<plat::SpriteAtlas>(atlasRes);
        setFromAtlas(sprite, atlas.get(), atlasRes, spriteName, "LoadSprite");
        return;
    }
    // The renderer may be destroyed while the atlas loads, so the callback keeps a reference it
    // can test instead of a raw pointer.
    plat::CompRef<plat::SpriteRenderer> ref = sprite->refAs<plat::SpriteRenderer>();
    ResLoader::loadRes<plat::SpriteAtlas>(
        atlasRes, [ref, atlasRes, spriteName](std::shared_ptr<plat::SpriteAtlas> a) {
            if (!a) {
                plat::Log::warn("LoadSprite:找不到图集[{}]", atlasRes);
                return;
            }
            if (plat::SpriteRenderer* r = ref.get())
                setFromAtlas(r, a.get(), atlasRes, spriteName, "LoadSprite");
        });
}

void ObjExtentions::loadFromAA(Loader* loader, const std::string& url) {
    if (url.empty() || !loader || loader->isDisposed()) return;
    // shared_from_this() needs a loader that a shared_ptr already owns. The weak pointer keeps the
    // pending load from prolonging its life.
    auto weak = std::weak_ptr<Node>(loader->shared_from_this());
    ResLoader::loadResHandle(url, std::string(), [weak](const plat::AssetHandle& h) {
        auto l = std::static_pointer_cast<Loader>(weak.lock());
        // Disposal is checked again because it can happen between the request and its answer.
        if (!l || l->isDisposed()) return;
        if (auto tex = resui::toUiTexture(h)) l->setTexture(tex);
    });
}
