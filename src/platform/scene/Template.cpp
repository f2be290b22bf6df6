#include "platform/scene/Template.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>

#include "platform/core/Diag.h"
#include "platform/core/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/World.h"

namespace plat {

namespace {

void collectRefs(const TplJson& j, std::vector<std::pair<std::string, std::string>>& assets,
                 std::vector<std::string>& templates) {
    if (j.is_object()) {
        if (auto a = j.find("asset"); a != j.end() && a->is_string()) {
            std::string kind;
            if (auto k = j.find("kind"); k != j.end() && k->is_string()) kind = k->get<std::string>();
            assets.emplace_back(a->get<std::string>(), kind);
        }
        if (auto i = j.find("instance"); i != j.end() && i->is_string())
            templates.push_back(i->get<std::string>());
        for (auto& [k, v] : j.items())
            collectRefs(v, assets, templates);
    } else if (j.is_array()) {
        for (auto& v : j)
            collectRefs(v, assets, templates);
    }
}

// The members of an object node, found in one pass over its keys (the first of a repeated key).
template <size_t N> void membersOf(const TplJson& j, const std::string_view (&names)[N], const TplJson* (&out)[N]) {
    for (auto& o : out)
        o = nullptr;
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        for (size_t i = 0; i < N; ++i) {
            if (!out[i] && key == names[i]) {
                out[i] = &*it;
                break;
            }
        }
    }
}

constexpr std::string_view kNodeKeys[] = {"instance", "name", "id", "layer", "t", "components", "children", "active"};
enum NodeKey { kInstance, kName, kId, kLayer, kT, kComponents, kChildren, kActive };
constexpr std::string_view kComponentKeys[] = {"type", "enabled", "props"};
enum ComponentKey { kType, kEnabled, kProps };

struct Builder : PropertyContext {
    const TemplateEnv* env = nullptr;
    std::string file;
    std::map<int64_t, SceneObject*> ids;
    // The entry found while building, and the owner's path with the component's index: the
    // property pass neither looks the type up again nor builds a path unless it logs.
    struct Pending {
        Component* comp;
        const ComponentRegistry::Entry* entry;
        const TplJson* props;
        size_t pathIndex;
        size_t slot;
    };
    std::vector<std::string> paths;
    std::vector<Pending> pending;
    int depth = 0;

    SceneObject* objectById(int64_t id) const override {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    int64_t idOf(const SceneObject*) const override { return -1; }
    std::shared_ptr<void> asset(const std::string& key, const std::string& kind) const override {
        return env ? env->asset(key, kind) : nullptr;
    }

    void applyTransform(SceneObject& o, const TplJson& t) {
        if (!t.is_object()) return;
        Vec3 v;
        if (auto p = t.find("p"); p != t.end() && prop::read(*p, v)) o.transform().setLocalPosition(v);
        if (auto r = t.find("r"); r != t.end() && prop::read(*r, v)) o.transform().setLocalEulerAngles(v);
        if (auto s = t.find("s"); s != t.end() && prop::read(*s, v)) o.transform().setLocalScale(v);
    }

    void build(SceneObject& o, const TplJson& node, const std::string& path) {
        const TplJson* m[std::size(kNodeKeys)];
        membersOf(node, kNodeKeys, m);
        if (m[kInstance]) {
            buildInstance(o, node, path);
            return;
        }
        if (const TplJson* n = m[kName]; n && n->is_string()) o.setName(n->get<std::string>());
        if (const TplJson* id = m[kId]; id && id->is_number_integer()) ids[id->get<int64_t>()] = &o;
        if (const TplJson* l = m[kLayer]) {
            if (l->is_string()) {
                const std::string& name = l->get_ref<const std::string&>();
                int32_t layer = Layers::nameToLayer(name);
                if (layer < 0)
                    Log::warn("template {}: {}: unknown layer \"{}\"", file, path, name);
                else
                    o.setLayer(layer);
            } else if (l->is_number_integer()) {
                o.setLayer(l->get<int32_t>());
            }
        }
        if (const TplJson* t = m[kT]) applyTransform(o, *t);
        if (const TplJson* cs = m[kComponents]; cs && cs->is_array()) {
            size_t pathIndex = SIZE_MAX;
            for (size_t i = 0; i < cs->size(); ++i) {
                const TplJson* cm[std::size(kComponentKeys)];
                membersOf((*cs)[i], kComponentKeys, cm);
                std::string_view type;
                if (cm[kType] && cm[kType]->is_string()) type = cm[kType]->get_ref<const std::string&>();
                const ComponentRegistry::Entry* e = ComponentRegistry::find(type);
                if (!e) {
                    Log::error("template {}: {}/components/{}: unknown component type \"{}\"", file, path, i,
                               type);
                    continue;
                }
                Component* comp = o.addComponentByName(type);
                if (!comp) continue;
                if (const TplJson* en = cm[kEnabled]; en && en->is_boolean()) comp->setEnabled(en->get<bool>());
                if (const TplJson* p = cm[kProps]; p && p->is_object()) {
                    if (pathIndex == SIZE_MAX) {
                        pathIndex = paths.size();
                        paths.push_back(path);
                    }
                    pending.push_back({comp, e, p, pathIndex, i});
                }
            }
        }
        if (const TplJson* ch = m[kChildren]; ch && ch->is_array()) {
            for (size_t i = 0; i < ch->size(); ++i) {
                SceneObject* child = o.world().createObject("", &o);
                build(*child, (*ch)[i], path + "/children/" + std::to_string(i));
            }
        }
        if (const TplJson* a = m[kActive]; a && a->is_boolean()) o.setActive(a->get<bool>());
    }

    void buildInstance(SceneObject& o, const TplJson& node, const std::string& path) {
        std::string key = node["instance"].is_string() ? node["instance"].get<std::string>() : std::string();
        std::shared_ptr<const Template> inner = env ? env->nested(key) : nullptr;
        if (!inner || ++depth > 32) {
            Log::error("template {}: {}: nested template \"{}\" is not available", file, path, key);
            return;
        }
        std::string saved = file;
        file = inner->file();
        build(o, inner->json()["root"], "/root");
        file = saved;
        --depth;
        if (auto ov = node.find("override"); ov != node.end() && ov->is_object()) {
            if (auto n = ov->find("name"); n != ov->end() && n->is_string()) o.setName(n->get<std::string>());
            if (auto t = ov->find("t"); t != ov->end()) applyTransform(o, *t);
            if (auto a = ov->find("active"); a != ov->end() && a->is_boolean()) o.setActive(a->get<bool>());
        }
        if (auto id = node.find("id"); id != node.end() && id->is_number_integer())
            ids[id->get<int64_t>()] = &o;
    }

    void applyProperties() {
        for (auto& p : pending) {
            const ComponentRegistry::Entry* e = p.entry;
            const std::string& path = paths[p.pathIndex];
            for (auto& [name, value] : p.props->items()) {
                const PropertyDef* def = e->prop(name);
                if (!def) {
                    Log::warn("template {}: {}/components/{}: unknown property \"{}\" of {}", file, path, p.slot,
                              name, e->name);
                    continue;
                }
                bool ok = false;
                diag::guarded("template property", [&] { ok = def->set(*p.comp, value, *this); });
                if (!ok)
                    Log::warn("template {}: {}/components/{}: bad value for property \"{}\" of {}", file, path,
                              p.slot, name, e->name);
            }
        }
    }
};

struct Writer : PropertyContext {
    std::map<const SceneObject*, int64_t> ids;
    SceneObject* objectById(int64_t) const override { return nullptr; }
    int64_t idOf(const SceneObject* o) const override {
        auto it = ids.find(o);
        return it == ids.end() ? -1 : it->second;
    }
    std::shared_ptr<void> asset(const std::string&, const std::string&) const override { return nullptr; }

    void number(const SceneObject& o) {
        int64_t id = static_cast<int64_t>(ids.size()) + 1;
        ids[&o] = id;
        for (size_t i = 0; i < o.childCount(); ++i)
            number(*o.child(i));
    }

    TplJson write(const SceneObject& o) {
        TplJson n = TplJson::object();
        n["name"] = o.name();
        n["id"] = ids[&o];
        n["active"] = o.activeSelf();
        const std::string& ln = Layers::layerToName(o.layer());
        if (!ln.empty())
            n["layer"] = ln;
        else
            n["layer"] = o.layer();
        const Transform& t = o.transform();
        n["t"] = {{"p", prop::write(t.localPosition())},
                  {"r", prop::write(t.localEulerAngles())},
                  {"s", prop::write(t.localScale())}};
        TplJson comps = TplJson::array();
        for (size_t i = 0; i < o.componentCount(); ++i) {
            const Component* c = o.componentAt(i);
            const ComponentRegistry::Entry* e = ComponentRegistry::find(c->typeName());
            if (!e || c->isMarkedForDestroy()) continue;
            TplJson props = TplJson::object();
            for (auto& p : e->props)
                props[p.name] = p.get(*c, *this);
            comps.push_back({{"type", e->name}, {"enabled", c->enabled()}, {"props", std::move(props)}});
        }
        n["components"] = std::move(comps);
        TplJson children = TplJson::array();
        for (size_t i = 0; i < o.childCount(); ++i)
            children.push_back(write(*o.child(i)));
        n["children"] = std::move(children);
        return n;
    }
};

} // namespace

std::shared_ptr<const Template> Template::parse(std::string_view text, std::string file, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<const Template> {
        if (error) *error = "template " + file + ": " + why;
        return nullptr;
    };
    TplJson j = TplJson::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return fail("not valid JSON");
    if (!j.is_object() || j.value("format", std::string()) != "tpl/1")
        return fail("missing \"format\":\"tpl/1\"");
    if (!j.contains("root") || !j["root"].is_object()) return fail("missing \"root\" object");
    auto t = std::make_shared<Template>();
    t->file_ = std::move(file);
    collectRefs(j["root"], t->assets_, t->templates_);
    t->json_ = std::move(j);
    return t;
}

std::shared_ptr<const Template> Template::fromObject(const SceneObject& root, std::string file) {
    Writer w;
    w.number(root);
    auto t = std::make_shared<Template>();
    t->file_ = std::move(file);
    t->json_ = {{"format", "tpl/1"}, {"root", w.write(root)}};
    collectRefs(t->json_["root"], t->assets_, t->templates_);
    return t;
}

SceneObject* instantiate(const Template& tpl, const InstantiateOptions& opt) {
    World& world = Engine::get().world();
    Builder b;
    b.env = opt.env;
    b.file = tpl.file();
    world.beginBuild();
    SceneObject* root = opt.parent ? world.createObject("", opt.parent)
                                   : world.createObjectIn(opt.scene ? *opt.scene : world.activeScene(), "");
    b.build(*root, tpl.json()["root"], "/root");
    if (opt.parent && opt.keepWorld) {
        Transform& t = root->transform();
        Vec3 p = t.localPosition();
        float z = t.localEulerZ();
        t.setPosition(p);
        t.setEulerZ(z);
    }
    if (opt.worldPosition) root->transform().setPosition(*opt.worldPosition);
    b.applyProperties();
    world.endBuild(root);
    return root;
}

SceneObject* cloneObject(const SceneObject& src, const InstantiateOptions& options) {
    auto tpl = Template::fromObject(src);
    return instantiate(*tpl, options);
}

} // namespace plat
