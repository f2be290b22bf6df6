/*
 * Keeps the table of component types that can be made by name, and answers lookups in it by name
 * or by C++ type. Registrations fill one shared table and move its version on; each thread
 * searches through its own memo, which empties itself once the version differs. Scene objects take
 * an entry from here to make a component, tie it to its registered type and hand it to the world.
 * The conversions at the end carry property values to and from JSON, a read answering false when
 * the value has the wrong shape.
 */
#include "platform/scene/ComponentRegistry.h"

#include <cmath>
#include <map>

#include "platform/data/Json.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

namespace plat {

namespace {
// Both maps hold indices into entries, which never shrinks; each Entry has its own allocation, so
// pointers to it survive growth of the vector.
struct Registry {
    std::vector<std::unique_ptr<ComponentRegistry::Entry>> entries;
    std::map<std::string, size_t, std::less<>> byName;
    std::map<std::type_index, size_t> byType;
    uint64_t version = 0;
};
// Per thread: lookups by type keyed by the type's name pointer (a type_index compares the
// names themselves), and the last lookup by name; dropped when a registration moved the version.
struct Memo {
    // Differs from the table's starting version of 0, so a thread's first lookup takes the reset
    // path.
    uint64_t version = UINT64_MAX;
    std::map<const char*, const ComponentRegistry::Entry*> byTypeName;
    // By where the asked name lies (a template's type names stay put), checked against the name.
    std::map<const char*, const ComponentRegistry::Entry*> byNameAt;
    const ComponentRegistry::Entry* lastByName = nullptr;
};
Memo& memo(uint64_t version) {
    thread_local Memo m;
    if (m.version != version) {
        m.byTypeName.clear();
        m.byNameAt.clear();
        m.lastByName = nullptr;
        m.version = version;
    }
    return m;
}
Registry& registry() {
    static Registry r;
    return r;
}

// Wants exactly n numbers. When a later element is not a number, the earlier ones are already
// stored in out.
bool readFloats(const TplJson& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}
} // namespace

void ComponentRegistry::addEntry(Entry e) {
    auto& r = registry();
    ++r.version;
    // A name registered again keeps its slot: with the name at index 3, the new type maps to 3 and
    // the Entry is overwritten in place, so pointers to it and to its name still hold.
    if (auto it = r.byName.find(e.name); it != r.byName.end()) {
        r.byType.erase(r.entries[it->second]->type);
        r.byType[e.type] = it->second;
        *r.entries[it->second] = std::move(e);
        return;
    }
    size_t i = r.entries.size();
    // The maps are filled first because the move below empties e.
    r.byName[e.name] = i;
    r.byType[e.type] = i;
    r.entries.push_back(std::make_unique<Entry>(std::move(e)));
}

const ComponentRegistry::Entry* ComponentRegistry::find(std::string_view name) {
    auto& r = registry();
    Memo& m = memo(r.version);
    if (m.lastByName && m.lastByName->name == name) return m.lastByName;
    // An address can come to hold other text, so a hit counts only if the names match; otherwise
    // the search below replaces the stale entry.
    if (auto k = m.byNameAt.find(name.data()); k != m.byNameAt.end() && k->second->name == name)
        return m.lastByName = k->second;
    auto it = r.byName.find(name);
    if (it == r.byName.end()) return nullptr;
    m.lastByName = r.entries[it->second].get();
    // Names passed from short-lived strings keep adding addresses; clearing bounds the map and
    // costs only repeated searches.
    if (m.byNameAt.size() >= 4096) m.byNameAt.clear();
    m.byNameAt[name.data()] = m.lastByName;
    return m.lastByName;
}

const ComponentRegistry::Entry* ComponentRegistry::find(std::type_index type) {
    auto& r = registry();
    Memo& m = memo(r.version);
    if (auto k = m.byTypeName.find(type.name()); k != m.byTypeName.end()) return k->second;
    auto it = r.byType.find(type);
    const Entry* e = it == r.byType.end() ? nullptr : r.entries[it->second].get();
    // Null is kept too, so an unregistered type is searched for once per thread until a
    // registration moves the version.
    m.byTypeName.emplace(type.name(), e);
    return e;
}

uint64_t ComponentRegistry::version() {
    return registry().version;
}

const std::string* ComponentRegistry::nameOf(std::type_index type) {
    const Entry* e = find(type);
    return e ? &e->name : nullptr;
}

Component* SceneObject::addComponentByName(std::string_view typeName) {
    const ComponentRegistry::Entry* e = ComponentRegistry::find(typeName);
    if (!e) {
        Log::error("addComponent: unknown component type \"{}\" on {}", typeName, name_);
        return nullptr;
    }
    return addComponentOf(*e);
}

Component* SceneObject::addComponentOf(const ComponentRegistry::Entry& e) {
    auto c = e.make();
    Component* raw = c.get();
    // As attach does, with the registered name in hand; room for a few at the first.
    raw->type_ = e.info;
    raw->typeName_ = &e.name;
    world_->registerComponent(*this, raw);
    // A component added to an object already marked for destruction shares the mark, so the frame
    // hooks skip it.
    raw->markedDestroy_ = markedDestroy_;
    if (components_.empty()) components_.reserve(4);
    components_.push_back(std::move(c));
    // Comes last because activation can run onCreated, which may look for this component on its
    // object. During a tree build, or on an inactive object, activation waits.
    if (world_->buildDepth_ == 0 && activeInHierarchy_) world_->activate(*raw);
    return raw;
}

namespace prop {

bool read(const TplJson& j, bool& v) {
    if (!j.is_boolean()) return false;
    v = j.get<bool>();
    return true;
}
bool read(const TplJson& j, int32_t& v) {
    if (j.is_number_integer()) {
        // Read wide first, so 3000000000 is refused instead of wrapping to a negative number.
        int64_t x = j.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) return false;
        v = static_cast<int32_t>(x);
        return true;
    }
    return false;
}
bool read(const TplJson& j, int64_t& v) {
    if (!j.is_number_integer()) return false;
    v = j.get<int64_t>();
    return true;
}
bool read(const TplJson& j, float& v) {
    if (!j.is_number()) return false;
    v = j.get<float>();
    return true;
}
bool read(const TplJson& j, double& v) {
    if (!j.is_number()) return false;
    v = j.get<double>();
    return true;
}
bool read(const TplJson& j, std::string& v) {
    if (!j.is_string()) return false;
    v = j.get<std::string>();
    return true;
}
bool read(const TplJson& j, Vec2& v) {
    // Fills consecutive floats from x, so member order matters; Rect below depends on x, y, w, h
    // likewise.
    return readFloats(j, &v.x, 2);
}
bool read(const TplJson& j, Vec3& v) {
    float f[3] = {0, 0, 0};
    // Two numbers also do: [4, 5] gives {4, 5, 0}.
    if (j.is_array() && j.size() == 2 && readFloats(j, f, 2)) {
        v = {f[0], f[1], 0};
        return true;
    }
    if (!readFloats(j, f, 3)) return false;
    v = {f[0], f[1], f[2]};
    return true;
}
bool read(const TplJson& j, Color& v) {
    float f[4] = {1, 1, 1, 1};
    // Three numbers mean an opaque colour: [1, 0.5, 0] gets alpha 1.
    if (j.is_array() && j.size() == 3 && readFloats(j, f, 3)) {
        v = {f[0], f[1], f[2], 1};
        return true;
    }
    if (!readFloats(j, f, 4)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
}
bool read(const TplJson& j, Rect& v) {
    return readFloats(j, &v.x, 4);
}

TplJson write(bool v) {
    return v;
}
TplJson write(int32_t v) {
    return v;
}
TplJson write(int64_t v) {
    return v;
}
TplJson write(float v) {
    return jsonFloat(v);
}
TplJson write(double v) {
    return v;
}
TplJson write(const std::string& v) {
    return v;
}
TplJson write(Vec2 v) {
    return TplJson::array({jsonFloat(v.x), jsonFloat(v.y)});
}
TplJson write(Vec3 v) {
    return TplJson::array({jsonFloat(v.x), jsonFloat(v.y), jsonFloat(v.z)});
}
TplJson write(Color v) {
    return TplJson::array({jsonFloat(v.r), jsonFloat(v.g), jsonFloat(v.b), jsonFloat(v.a)});
}
TplJson write(Rect v) {
    return TplJson::array({jsonFloat(v.x), jsonFloat(v.y), jsonFloat(v.w), jsonFloat(v.h)});
}

TplJson writeRef(const SceneObject* o, const PropertyContext& ctx) {
    int64_t id = o ? ctx.idOf(o) : -1;
    // Id 0 is a valid reference; only negative ids become null.
    if (id < 0) return nullptr;
    return TplJson{{"ref", id}};
}

SceneObject* readRef(const TplJson& j, const PropertyContext& ctx) {
    // A null written by writeRef ends here, giving the same null pointer as a malformed reference.
    if (!j.is_object()) return nullptr;
    auto r = j.find("ref");
    if (r == j.end() || !r->is_number_integer()) return nullptr;
    return ctx.objectById(r->get<int64_t>());
}

} // namespace prop

} // namespace plat
