// Extensions the whole game applies to its objects: edge anchoring of UI nodes on screens larger
// than the design surface, child search, collection shortcuts, texture and sprite loading, Lang.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace plat {
// Forward declarations are enough here because these types appear only as pointers; Vec2 is
// returned by value and needs its full header.
class SceneObject;
class Transform;
struct Sprite;
class Camera;
class SpriteRenderer;
namespace ui {
class Node;
class Loader;
} // namespace ui
} // namespace plat

// Holds no data of its own: all members are static, and the anchoring origin lives in each node.
class ObjExtentions {
  public:
    // Screen margins, read from the UI root's current size.
    static float uiOffsetX();
    static float uiOffsetY();

    // Set bDisableH or bDisableV to keep the node's current x or y; the four single-edge functions
    // below write one axis only.
    static void WidgetLeftTop(plat::ui::Node* node, bool bDisableH = false, bool bDisableV = false);
    static void WidgetRightTop(plat::ui::Node* node, bool bDisableH = false, bool bDisableV = false);
    static void WidgetLeftBottom(plat::ui::Node* node, bool bDisableH = false, bool bDisableV = false);
    static void WidgetRightBottom(plat::ui::Node* node, bool bDisableH = false, bool bDisableV = false);
    static void WidgetLeft(plat::ui::Node* node);
    static void WidgetRight(plat::ui::Node* node);
    static void WidgetTop(plat::ui::Node* node);
    static void WidgetBottom(plat::ui::Node* node);
    // Anchoring calls this itself. Call it earlier when the node will be moved before its first
    // anchoring, so that the layout position is the one saved.
    static void initOriginPos(plat::ui::Node* node);

    static std::string Lang(const std::string& id);

    static plat::SceneObject* FindChild(plat::SceneObject* object, const std::string& name);
    static plat::Vec2 GetGlobalPosition(plat::ui::Node* node);
    static plat::Transform* GetTransform(plat::ui::Node* node);
    static void RemoveSelf(plat::ui::Node* node);
    static void DestorySelf(plat::SceneObject* object);
    static void DestorySelfImm(plat::SceneObject* object);

    // Keys come out in the map's sort order, not in insertion order.
    template <class K, class V, class C> static std::vector<K> GetKeys(const std::map<K, V, C>& d) {
        std::vector<K> out;
        for (auto& [k, v] : d)
            out.push_back(k);
        return out;
    }
    // Follows the same key order as GetKeys(), so index i in both results belongs to the same pair
    // as long as the map is unchanged between the calls.
    template <class K, class V, class C> static std::vector<V> GetValues(const std::map<K, V, C>& d) {
        std::vector<V> out;
        for (auto& [k, v] : d)
            out.push_back(v);
        return out;
    }
    template <class K> static std::vector<K> GetKeys(const std::set<K>& s) {
        return std::vector<K>(s.begin(), s.end());
    }
    // Copies the elements themselves; if they are raw or shared pointers, both lists point to the
    // same objects.
    template <class T> static std::vector<T> Clone(const std::vector<T>& list) { return list; }
    // Index of the first equal element or -1: looking for 9 in {7, 9, 9} gives 1. T is deduced
    // from both arguments, so the item must have exactly the list's element type.
    template <class T> static int IndexOf(const std::vector<T>& a, const T& item) {
        auto it = std::find(a.begin(), a.end(), item);
        return it == a.end() ? -1 : static_cast<int>(it - a.begin());
    }
    template <class T> static bool Contains(const std::vector<T>& a, const T& item) {
        return IndexOf(a, item) >= 0;
    }

    // May return before the sprite is set: an atlas that is not cached is applied later, from the
    // load callback.
    static void LoadSprite(plat::SpriteRenderer* sprite, const std::string& atlasRes,
                           const std::string& spriteName);
    static void LoadSpriteSync(plat::SpriteRenderer* sprite, const std::string& atlasRes,
                               const std::string& spriteName);
    static void loadFromAA(plat::ui::Loader* loader, const std::string& url);

  private:
    static void anchor(plat::ui::Node* node, int dirX, int dirY);
};
