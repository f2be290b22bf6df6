// Component types by name, with the property tables that templates read and write.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/data/Json.h"

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace plat {

using TplJson = Json;
class SceneObject;

// What a property needs while it is read or written: references inside the instance and the
// assets the template has loaded.
class PropertyContext {
  public:
    virtual ~PropertyContext() = default;
    virtual SceneObject* objectById(int64_t id) const = 0;
    // The id of an object inside the instance being written, or -1.
    virtual int64_t idOf(const SceneObject* o) const = 0;
    virtual std::shared_ptr<void> asset(const std::string& key, const std::string& kind) const = 0;
};

// Conversions between property values and their JSON form.
namespace prop {
bool read(const TplJson& j, bool& v);
bool read(const TplJson& j, int32_t& v);
bool read(const TplJson& j, int64_t& v);
bool read(const TplJson& j, float& v);
bool read(const TplJson& j, double& v);
bool read(const TplJson& j, std::string& v);
bool read(const TplJson& j, Vec2& v);
bool read(const TplJson& j, Vec3& v);
bool read(const TplJson& j, Color& v);
bool read(const TplJson& j, Rect& v);
template <class V> bool read(const TplJson& j, std::vector<V>& v) {
    if (!j.is_array()) return false;
    std::vector<V> out(j.size());
    for (size_t i = 0; i < j.size(); ++i)
        if (!read(j[i], out[i])) return false;
    v = std::move(out);
    return true;
}
TplJson write(bool v);
TplJson write(int32_t v);
TplJson write(int64_t v);
TplJson write(float v);
TplJson write(double v);
TplJson write(const std::string& v);
TplJson write(Vec2 v);
TplJson write(Vec3 v);
TplJson write(Color v);
TplJson write(Rect v);
template <class V> TplJson write(const std::vector<V>& v) {
    TplJson a = TplJson::array();
    for (auto& x : v)
        a.push_back(write(x));
    return a;
}
// {"ref": id} for an object inside the instance, null otherwise.
TplJson writeRef(const SceneObject* o, const PropertyContext& ctx);
SceneObject* readRef(const TplJson& j, const PropertyContext& ctx);
} // namespace prop

struct PropertyDef {
    std::string name;
    std::function<bool(Component&, const TplJson&, PropertyContext&)> set;
    std::function<TplJson(const Component&, PropertyContext&)> get;
    // Optional, for values that are costly to read: `prepare` reads the JSON once into a value
    // that templates keep (null when it does not read; `set` then runs as usual), and
    // `setPrepared` sets the property from it.
    std::function<std::shared_ptr<const void>(const TplJson&)> prepare;
    std::function<bool(Component&, const void*, PropertyContext&)> setPrepared;
};

template <class T> class PropertyTable {
  public:
    template <class V> PropertyTable& field(std::string name, V T::*member) {
        defs.push_back({std::move(name),
                        [member](Component& c, const TplJson& j, PropertyContext&) {
                            return prop::read(j, static_cast<T&>(c).*member);
                        },
                        [member](const Component& c, PropertyContext&) {
                            return prop::write(static_cast<const T&>(c).*member);
                        },
                        {},
                        {}});
        return *this;
    }
    template <class V, class G, class S> PropertyTable& accessor(std::string name, G getter, S setter) {
        defs.push_back({std::move(name),
                        [setter](Component& c, const TplJson& j, PropertyContext&) {
                            V v{};
                            if (!prop::read(j, v)) return false;
                            std::invoke(setter, static_cast<T&>(c), v);
                            return true;
                        },
                        [getter](const Component& c, PropertyContext&) {
                            return prop::write(static_cast<V>(std::invoke(getter, static_cast<const T&>(c))));
                        },
                        {},
                        {}});
        return *this;
    }
    PropertyTable& custom(std::string name, std::function<bool(T&, const TplJson&, PropertyContext&)> set,
                          std::function<TplJson(const T&, PropertyContext&)> get) {
        defs.push_back(
            {std::move(name),
             [set](Component& c, const TplJson& j, PropertyContext& x) {
                 return set(static_cast<T&>(c), j, x);
             },
             [get](const Component& c, PropertyContext& x) { return get(static_cast<const T&>(c), x); },
             {},
             {}});
        return *this;
    }
    // A property read from JSON into a V once per template, then set from that V.
    template <class V>
    PropertyTable& prepared(std::string name, std::function<bool(const TplJson&, V&)> read,
                            std::function<bool(T&, const V&, PropertyContext&)> apply,
                            std::function<TplJson(const T&, PropertyContext&)> get) {
        PropertyDef d;
        d.name = std::move(name);
        d.set = [read, apply](Component& c, const TplJson& j, PropertyContext& x) {
            V v{};
            if (!read(j, v)) return false;
            return apply(static_cast<T&>(c), v, x);
        };
        d.get = [get](const Component& c, PropertyContext& x) { return get(static_cast<const T&>(c), x); };
        d.prepare = [read](const TplJson& j) -> std::shared_ptr<const void> {
            auto v = std::make_shared<V>();
            if (!read(j, *v)) return nullptr;
            return v;
        };
        d.setPrepared = [apply](Component& c, const void* v, PropertyContext& x) {
            return apply(static_cast<T&>(c), *static_cast<const V*>(v), x);
        };
        defs.push_back(std::move(d));
        return *this;
    }
    std::vector<PropertyDef> defs;
};

// A registered component type (ComponentRegistry::Entry).
struct ComponentRegistryEntry {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Component>()> make;
    std::vector<PropertyDef> props;
    const detail::ComponentType* info = nullptr;
    const PropertyDef* prop(std::string_view n) const {
        for (auto& p : props)
            if (p.name == n) return &p;
        return nullptr;
    }
};

class ComponentRegistry {
  public:
    using Entry = ComponentRegistryEntry;

    template <class T> static void add(std::string name, PropertyTable<T> table = {}) {
        addEntry(Entry{std::move(name), std::type_index(typeid(T)), [] { return std::make_unique<T>(); },
                       std::move(table.defs), &detail::componentTypeOf<T>()});
    }
    static const Entry* find(std::string_view name);
    static const Entry* find(std::type_index type);
    static const std::string* nameOf(std::type_index type);
    // Moves on at every registration, so lookups cached by templates know when to redo.
    static uint64_t version();

  private:
    static void addEntry(Entry e);
};

} // namespace plat
