/*
 * Turns template JSON into live scene objects and back. The JSON is read once into a TemplatePlan,
 * a flat list of nodes with component types and properties already looked up. instantiate gives
 * the plan to a Builder, which first creates objects and components and then sets properties, so
 * that a reference by id can reach an object made later. Inactive children of the root that the
 * caller names may stay behind as DeferredChild records, built on demand with the creation numbers
 * set aside for them. Writer goes the other way, and cloneObject is a write followed by an
 * instantiate.
 */
#include "platform/scene/Template.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/core/Diag.h"
#include "platform/core/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/World.h"

namespace plat {

namespace {

// Walks all of the JSON, so a string "asset" counts at whatever depth it stands, component
// properties included. Repeats are kept, and an asset without a string "kind" is listed with an
// empty one.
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
            // Testing !out[i] is what lets the first of a repeated key win. The pointers stored
            // here reach into j, so they are good only as long as j is.
            if (!out[i] && key == names[i]) {
                out[i] = &*it;
                break;
            }
        }
    }
}

// NodeKey indexes the results found for these names, so a key added here needs its enumerator at
// the same position. The same holds for kComponentKeys and ComponentKey.
constexpr std::string_view kNodeKeys[] = {"instance", "name", "id", "layer", "t", "components", "children", "active"};
enum NodeKey { kInstance, kName, kId, kLayer, kT, kComponents, kChildren, kActive };
constexpr std::string_view kComponentKeys[] = {"type", "enabled", "props"};
enum ComponentKey { kType, kEnabled, kProps };

} // namespace

// A template read once into what building it takes: the members of every node found, the
// component types and their properties looked up, transforms read. Nested templates stay
// keys, asked of the environment at each instantiation.
struct TemplatePlan {
    // name and value point into the template's JSON, as do Comp::type and the TplJson pointers of
    // Node. The plan does not own that JSON, so whoever uses a plan must also keep its Template
    // alive.
    struct Prop {
        const PropertyDef* def; // null: unknown property
        const std::string* name;
        const TplJson* value;
        std::shared_ptr<const void> prepared; // the value read once, for defs that can
    };
    struct Comp {
        const ComponentRegistry::Entry* entry; // null: unknown type
        std::string_view type;
        // Position in the "components" array, kept so that log lines can name the entry.
        size_t slot;
        int8_t enabled; // -1: not given
        bool hasProps;
        std::vector<Prop> props;
    };
    struct Node {
        // UINT32_MAX marks the root; path() and within() stop climbing there.
        uint32_t parent = UINT32_MAX;
        uint32_t childSlot = 0;
        bool instance = false;
        std::string instanceKey;
        const TplJson* overrideName = nullptr;
        const TplJson* overrideT = nullptr;
        const TplJson* overrideActive = nullptr;
        const TplJson* name = nullptr;
        bool hasId = false;
        int64_t id = 0;
        const TplJson* layer = nullptr;
        // The layer read once: set when given, or logged when its name is not known.
        int32_t layerIndex = 0;
        bool hasLayer = false;
        bool unknownLayer = false;
        std::optional<Vec3> p, r, s;
        std::vector<Comp> comps;
        std::vector<uint32_t> children;
        int8_t active = -1;
        std::vector<int64_t> refs; // the ids its properties name ({"ref":id})
    };
    // Nodes refer to each other by index, since pointers would dangle when the vector grows while
    // the plan is being read.
    std::vector<Node> nodes; // pre-order, the root first
    // The registry version the entries and property definitions were looked up under;
    // Template::plan() makes a new plan once it differs.
    uint64_t registryVersion = 0;

    // Which children of the root have a reference across their border, read once, with the
    // nested templates it was read from: each instance node met (in this plan when `in` is -1,
    // else in the plan met at seen[in]) and the plan its template had then.
    struct Crossings {
        struct Seen {
            int32_t in;
            uint32_t node;
            bool had;
            // Weak, so a cached reading keeps no nested plan alive. A plan that is gone locks to
            // null, which stillHolds() takes as a change.
            std::weak_ptr<const TemplatePlan> plan;
        };
        std::vector<Seen> seen;
        std::vector<int8_t> crosses; // by node; -1 for nodes not below the root
        // A direct child's count includes its own object. Entries of other nodes stay 0.
        std::vector<uint64_t> counts; // by node: the creation numbers building it takes
    };
    // Plans are shared as const, so this cache, filled after the plan is made, has to be mutable
    // and needs its own lock.
    mutable std::mutex crossingsLock;
    mutable std::shared_ptr<const Crossings> crossings;

    // "/root/children/i/..." of a node, built only when a line is logged.
    std::string path(uint32_t i) const {
        // Slots are gathered from the node upwards and then read backwards. Child 0 of the root's
        // child 2 gives "/root/children/2/children/0", and the root itself gives "/root".
        std::vector<uint32_t> chain;
        for (uint32_t k = i; nodes[k].parent != UINT32_MAX; k = nodes[k].parent)
            chain.push_back(nodes[k].childSlot);
        std::string out = "/root";
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            out += "/children/" + std::to_string(*it);
        return out;
    }

    // A part that is absent or unreadable stays unset, and applyTransform then leaves it alone on
    // the object. So an override holding only "p" moves an instance but keeps the rotation and
    // scale of its nested template.
    static void readTransform(Node& n, const TplJson& t) {
        if (!t.is_object()) return;
        Vec3 v;
        if (auto p = t.find("p"); p != t.end() && prop::read(*p, v)) n.p = v;
        if (auto r = t.find("r"); r != t.end() && prop::read(*r, v)) n.r = v;
        if (auto s = t.find("s"); s != t.end() && prop::read(*s, v)) n.s = v;
    }

    // Goes by the JSON shape alone, so an integer member that happens to be called "ref" counts as
    // a reference. A surplus id can only cause a child to be built at once instead of being
    // deferred.
    static void collectRefs(const TplJson& v, std::vector<int64_t>& out) {
        if (v.is_object()) {
            if (auto r = v.find("ref"); r != v.end() && r->is_number_integer()) out.push_back(r->get<int64_t>());
            for (const TplJson& x : v)
                collectRefs(x, out);
        } else if (v.is_array()) {
            for (const TplJson& x : v)
                collectRefs(x, out);
        }
    }

    // Node j lies in the subtree of node k.
    bool within(uint32_t j, uint32_t k) const {
        // A node counts as lying within itself, which lets readCrossings treat child k as part of
        // its own inside.
        for (; j != UINT32_MAX; j = nodes[j].parent)
            if (j == k) return true;
        return false;
    }

    // Appends the node before its children, which gives the pre-order, and returns its index.
    // References to a node are held only in blocks that do not recurse, because a recursive call
    // may move the vector.
    uint32_t add(const TplJson& j, uint32_t parent, uint32_t slot) {
        const uint32_t i = static_cast<uint32_t>(nodes.size());
        nodes.emplace_back();
        nodes[i].parent = parent;
        nodes[i].childSlot = slot;
        const TplJson* m[std::size(kNodeKeys)];
        membersOf(j, kNodeKeys, m);
        // An instance node ends here: its content comes from the nested template, and only
        // "override" and "id" are read beside the key. Components or children written next to
        // "instance" are not read.
        if (m[kInstance]) {
            Node& n = nodes[i];
            n.instance = true;
            if (m[kInstance]->is_string()) n.instanceKey = m[kInstance]->get<std::string>();
            if (auto ov = j.find("override"); ov != j.end() && ov->is_object()) {
                if (auto x = ov->find("name"); x != ov->end() && x->is_string()) n.overrideName = &*x;
                if (auto x = ov->find("t"); x != ov->end()) n.overrideT = &*x;
                if (auto x = ov->find("active"); x != ov->end() && x->is_boolean()) n.overrideActive = &*x;
            }
            if (auto id = j.find("id"); id != j.end() && id->is_number_integer()) {
                n.hasId = true;
                n.id = id->get<int64_t>();
            }
            return i;
        }
        {
            Node& n = nodes[i];
            if (const TplJson* x = m[kName]; x && x->is_string()) n.name = x;
            if (const TplJson* id = m[kId]; id && id->is_number_integer()) {
                n.hasId = true;
                n.id = id->get<int64_t>();
            }
            n.layer = m[kLayer];
            if (const TplJson* l = n.layer) {
                if (l->is_string()) {
                    // An unknown name is recorded rather than logged here, so that each build
                    // reports it along with the template and the node's path, and leaves the layer
                    // unset.
                    n.layerIndex = Layers::nameToLayer(l->get_ref<const std::string&>());
                    n.unknownLayer = n.layerIndex < 0;
                    n.hasLayer = !n.unknownLayer;
                } else if (l->is_number_integer()) {
                    n.layerIndex = l->get<int32_t>();
                    n.hasLayer = true;
                }
            }
            if (const TplJson* t = m[kT]) readTransform(n, *t);
            if (const TplJson* cs = m[kComponents]; cs && cs->is_array()) {
                for (size_t k = 0; k < cs->size(); ++k) {
                    const TplJson* cm[std::size(kComponentKeys)];
                    membersOf((*cs)[k], kComponentKeys, cm);
                    Comp c{nullptr, {}, k, -1, false, {}};
                    if (cm[kType] && cm[kType]->is_string()) c.type = cm[kType]->get_ref<const std::string&>();
                    // A component without an entry is still recorded. Its properties are not read,
                    // and build() logs its slot and skips it.
                    c.entry = ComponentRegistry::find(c.type);
                    if (const TplJson* en = cm[kEnabled]; en && en->is_boolean()) c.enabled = en->get<bool>() ? 1 : 0;
                    if (const TplJson* p = cm[kProps]; p && p->is_object() && c.entry) {
                        c.hasProps = true;
                        for (auto it = p->begin(); it != p->end(); ++it) {
                            const PropertyDef* def = c.entry->prop(it.key());
                            std::shared_ptr<const void> ready;
                            // The prepared value is shared by later builds from this plan. If
                            // either function is missing, or preparing yields null,
                            // applyProperties reads the JSON value through set() each time.
                            if (def && def->prepare && def->setPrepared) {
                                try {
                                    ready = def->prepare(*it);
                                } catch (...) {
                                    ready = nullptr; // set() meets the fault again and logs it
                                }
                            }
                            c.props.push_back({def, &it.key(), &*it, std::move(ready)});
                            collectRefs(*it, n.refs);
                        }
                    }
                    n.comps.push_back(std::move(c));
                }
            }
            if (const TplJson* a = m[kActive]; a && a->is_boolean()) n.active = a->get<bool>() ? 1 : 0;
        }
        if (const TplJson* ch = m[kChildren]; ch && ch->is_array()) {
            for (size_t k = 0; k < ch->size(); ++k) {
                uint32_t c = add((*ch)[k], i, static_cast<uint32_t>(k));
                // nodes[i] is looked up afresh after the recursion, which may have reallocated the
                // vector.
                nodes[i].children.push_back(c);
            }
        }
        return i;
    }
};

std::shared_ptr<const TemplatePlan> Template::plan() const {
    std::lock_guard<std::mutex> lock(planLock_);
    // The lock covers reading the plan as well as storing it, so callers arriving together share
    // one plan. When a plan is replaced, builds that still hold the old one keep it through their
    // shared_ptr.
    const uint64_t version = ComponentRegistry::version();
    if (!plan_ || plan_->registryVersion != version) {
        auto p = std::make_shared<TemplatePlan>();
        p->registryVersion = version;
        // Without a root the plan stays empty, which is why users of a plan test nodes.empty()
        // before reading node 0.
        if (auto r = json_.find("root"); r != json_.end()) p->add(*r, UINT32_MAX, 0);
        plan_ = std::move(p);
    }
    return plan_;
}

// Fills the record of a deferred child (its members are its own otherwise).
struct DeferredChildMaker {
    // name may be a view into the text of tpl or of inner. The record holds both templates, which
    // keeps that text alive until build() lets them go.
    static DeferredChild make(std::string_view name, std::shared_ptr<const Template> tpl,
                              std::shared_ptr<const Template> inner, std::shared_ptr<const TemplatePlan> plan,
                              const TemplateEnv* env, ObjRef parent, uint64_t firstSeq, uint64_t seqCount,
                              uint32_t node) {
        DeferredChild d;
        d.name_ = name;
        d.tpl_ = std::move(tpl);
        d.inner_ = std::move(inner);
        d.plan_ = std::move(plan);
        d.env_ = env;
        d.parent_ = parent;
        d.firstSeq_ = firstSeq;
        d.seqCount_ = static_cast<uint32_t>(seqCount);
        d.node_ = node;
        return d;
    }
};

namespace {

// Serves a single instantiate or DeferredChild::build. build() walks the plan and fills ids and
// pending; applyProperties() then works through pending and passes this object as the context in
// which properties look up ids and assets.
struct Builder : PropertyContext {
    const TemplateEnv* env = nullptr;
    const std::string* file = nullptr; // the template being built, for the log
    // Ids inside the instance in the order they are met; the last of a repeated id holds.
    std::vector<std::pair<int64_t, SceneObject*>> ids;
    // The property pass neither looks anything up again nor builds a path unless it logs.
    struct Pending {
        Component* comp;
        // c and plan point into a plan that must outlive the property pass. Nested plans are held
        // in plans, the outermost one by the caller.
        const TemplatePlan::Comp* c;
        const TemplatePlan* plan;
        uint32_t node;
    };
    std::vector<Pending> pending;
    // The plans in use, held for the property pass.
    std::vector<std::shared_ptr<const TemplatePlan>> plans;
    // How many nested templates are open right now. The limit of 32 ends the build of a template
    // that contains itself.
    int depth = 0;
    // The nested template of a deferred instance child, held since it was deferred.
    std::shared_ptr<const Template> pinned;
    std::string_view pinnedKey;
    // Deferring children of the top plan's root: what instantiate was asked.
    const InstantiateOptions* deferOptions = nullptr;
    std::shared_ptr<const Template> topTemplate;
    std::shared_ptr<const TemplatePlan> topPlan;
    std::shared_ptr<const TemplatePlan::Crossings> crossings; // the top plan's, checked for this build

    SceneObject* objectById(int64_t id) const override {
        // Searched from the back: with (1, A), (2, B), (1, C) met in this order, id 1 gives C.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (it->first == id) return it->second;
        return nullptr;
    }
    // Ids are only looked up while building; handing them out is the Writer's side of the context.
    int64_t idOf(const SceneObject*) const override { return -1; }
    std::shared_ptr<void> asset(const std::string& key, const std::string& kind) const override {
        return env ? env->asset(key, kind) : nullptr;
    }

    static void applyTransform(SceneObject& o, const TemplatePlan::Node& n) {
        if (n.p) o.transform().setLocalPosition(*n.p);
        if (n.r) o.transform().setLocalEulerAngles(*n.r);
        if (n.s) o.transform().setLocalScale(*n.s);
    }

    // Fills an object the caller has already created. For an instance node that same object
    // becomes the nested template's root, so nesting adds no extra level to the tree.
    void build(SceneObject& o, const TemplatePlan& plan, uint32_t i) {
        const TemplatePlan::Node& n = plan.nodes[i];
        if (n.instance) {
            buildInstance(o, plan, i);
            return;
        }
        if (n.name) o.setName(n.name->get_ref<const std::string&>());
        if (n.hasId) ids.emplace_back(n.id, &o);
        if (n.unknownLayer)
            Log::warn("template {}: {}: unknown layer \"{}\"", *file, plan.path(i),
                      n.layer->get_ref<const std::string&>());
        else if (n.hasLayer)
            o.setLayer(n.layerIndex);
        applyTransform(o, n);
        for (const TemplatePlan::Comp& c : n.comps) {
            if (!c.entry) {
                Log::error("template {}: {}/components/{}: unknown component type \"{}\"", *file, plan.path(i),
                           c.slot, c.type);
                continue;
            }
            Component* comp = o.addComponentOf(*c.entry);
            if (!comp) continue;
            if (c.enabled >= 0) comp->setEnabled(c.enabled == 1);
            // Only noted here, since a property may name an object that does not exist yet.
            if (c.hasProps) pending.push_back({comp, &c, &plan, i});
        }
        // Nested roots are node 0 of their plans too, so the index alone is not enough. Comparing
        // the plan's address limits deferring to direct children of the outermost root.
        const bool mayDefer = deferOptions && i == 0 && &plan == topPlan.get();
        for (uint32_t k : n.children) {
            if (mayDefer && defer(o, k)) continue;
            SceneObject* child = o.world().createObject("", &o);
            build(*child, plan, k);
        }
        // Applied once components and children exist, so the change of activity reaches the
        // finished subtree. -1 means the template did not say, and the flag is left as it is.
        if (n.active >= 0) o.setActive(n.active == 1);
    }

    std::shared_ptr<const Template> nestedOf(const TemplatePlan::Node& n) const {
        // A deferred child is built from the template it was judged by when it was deferred, even
        // if the environment would now return another one for the key.
        if (pinned && n.instanceKey == pinnedKey) return pinned;
        return env ? env->nested(n.instanceKey) : nullptr;
    }
    // The nested template an instance node names, with its plan: asked of the environment once
    // per build.
    struct Nested {
        std::shared_ptr<const Template> tpl;
        std::shared_ptr<const TemplatePlan> plan;
    };
    // Keyed by node address, which is stable because nodes do not change once their plan is made.
    // A failed lookup is remembered as well. The entries also keep the nested templates alive, and
    // with them the JSON their plans point into, through the property pass.
    mutable std::vector<std::pair<const TemplatePlan::Node*, Nested>> nestedMet;
    Nested nested(const TemplatePlan::Node& n) const {
        for (const auto& [node, r] : nestedMet)
            if (node == &n) return r;
        Nested r;
        r.tpl = nestedOf(n);
        if (r.tpl) r.plan = r.tpl->plan();
        if (nestedMet.empty()) nestedMet.reserve(4);
        nestedMet.emplace_back(&n, r);
        // Returned by value, as in the loop above: callers recurse into nested() again, and the
        // vector may move meanwhile.
        return r;
    }

    // Creation numbers that building node i takes beyond its own object: its known components
    // and each child's object with what that takes, nested templates included.
    uint64_t sequencesOf(const TemplatePlan& plan, uint32_t i, int nesting) const {
        const TemplatePlan::Node& n = plan.nodes[i];
        if (n.instance) {
            const Nested inner = nested(n);
            // An instance adds nothing for itself, since its object doubles as the nested root,
            // which the caller has counted. The limit is the same 32 levels as in buildInstance.
            if (!inner.tpl || nesting >= 32) return 0;
            return inner.plan->nodes.empty() ? 0 : sequencesOf(*inner.plan, 0, nesting + 1);
        }
        // Two known components and one child with a single component give 2 + (1 + 1) = 4. Unknown
        // types are left out because build() creates nothing for them.
        uint64_t count = 0;
        for (const TemplatePlan::Comp& c : n.comps)
            if (c.entry) ++count;
        for (uint32_t k : n.children)
            count += 1 + sequencesOf(plan, k, nesting);
        return count;
    }

    // The ids held by node i (with its subtree when `withChildren`) and the ids its properties
    // name, nested templates included. The nested plans met are noted in `seen`, node i lying in
    // the plan at seen[in] (the top plan when -1).
    struct IdUse {
        std::vector<int64_t> held, named;
        bool holdsAny(const std::vector<int64_t>& ids) const {
            return std::any_of(ids.begin(), ids.end(),
                               [&](int64_t id) { return std::find(held.begin(), held.end(), id) != held.end(); });
        }
    };
    // The two vectors grow together, and an entry's index is what later entries store as `in`. A
    // nested plan is noted before its content is read, so `in` refers only to earlier entries and
    // stillHolds can replay the list from front to back.
    struct SeenPlans {
        std::vector<TemplatePlan::Crossings::Seen> seen;
        std::vector<std::shared_ptr<const TemplatePlan>> plans; // by seen, held while reading
        int32_t note(int32_t in, uint32_t node, std::shared_ptr<const TemplatePlan> p) {
            // readCrossings meets the same instance node repeatedly, as inside for one child and
            // outside for the others. Place and node identify it, so it is noted once.
            for (size_t s = 0; s < seen.size(); ++s)
                if (seen[s].in == in && seen[s].node == node) return static_cast<int32_t>(s);
            seen.push_back({in, node, p != nullptr, p});
            plans.push_back(std::move(p));
            return static_cast<int32_t>(seen.size() - 1);
        }
    };
    void usesOf(const TemplatePlan& plan, int32_t in, uint32_t i, int nesting, bool withChildren, IdUse& u,
                SeenPlans& met) const {
        const TemplatePlan::Node& n = plan.nodes[i];
        if (n.hasId) u.held.push_back(n.id);
        if (n.instance) {
            std::shared_ptr<const TemplatePlan> p = nesting < 32 ? nested(n).plan : nullptr;
            const int32_t at = met.note(in, i, p);
            // The nested subtree is read whole even when withChildren is false: its nodes are not
            // in this plan, so the caller's loop over this plan's nodes would not reach them.
            if (p && !p->nodes.empty()) usesOf(*p, at, 0, nesting + 1, true, u, met);
            return;
        }
        u.named.insert(u.named.end(), n.refs.begin(), n.refs.end());
        if (withChildren)
            for (uint32_t c : n.children)
                usesOf(plan, in, c, nesting, true, u, met);
    }
    // The crossings of the top plan, read from the nested templates met now.
    std::shared_ptr<const TemplatePlan::Crossings> readCrossings() const {
        auto c = std::make_shared<TemplatePlan::Crossings>();
        c->crosses.assign(topPlan->nodes.size(), -1);
        c->counts.assign(topPlan->nodes.size(), 0);
        SeenPlans met;
        for (uint32_t k : topPlan->nodes[0].children) {
            IdUse in, out;
            usesOf(*topPlan, -1, k, 0, true, in, met);
            // Visits the nodes outside child k one by one, the root included, hence withChildren
            // is false; following children here would lead back into k.
            for (uint32_t j = 0; j < topPlan->nodes.size(); ++j)
                if (!topPlan->within(j, k)) usesOf(*topPlan, -1, j, 0, false, out, met);
            // If child k holds id 5 and a sibling has {"ref":5}, out.named and in.held share 5 and
            // k crosses. The first test covers the other direction, a reference from k outwards.
            // An id held on both sides crosses as soon as one side names it, because build order
            // then decides which object is found.
            c->crosses[k] = out.holdsAny(in.named) || in.holdsAny(out.named) ? 1 : 0;
            // The added 1 is the child's own object, which sequencesOf leaves to its caller.
            c->counts[k] = 1 + sequencesOf(*topPlan, k, 0);
        }
        c->seen = std::move(met.seen);
        return c;
    }
    // Every nested template met in reading `c` is still the one in use, with the same plan.
    bool stillHolds(const TemplatePlan::Crossings& c) const {
        std::vector<std::shared_ptr<const TemplatePlan>> plans;
        plans.reserve(c.seen.size());
        for (const TemplatePlan::Crossings::Seen& s : c.seen) {
            // An instance without a plan has nothing beneath it, so it is never the `in` of a
            // later entry, and the pointer taken here is not null.
            const TemplatePlan* in = s.in < 0 ? topPlan.get() : plans[static_cast<size_t>(s.in)].get();
            std::shared_ptr<const TemplatePlan> p = nested(in->nodes[s.node]).plan;
            // Comparing addresses is enough: a template whose plan was made anew, or a different
            // template behind the same key, yields another plan object.
            if ((p != nullptr) != s.had || (p && p != s.plan.lock())) return false;
            plans.push_back(std::move(p));
        }
        return true;
    }
    // For each child of the root: whether a reference crosses its border (from it to an object
    // outside, or from outside into it: built later, it could not be found by the instance's
    // references, nor find what it names) and the creation numbers it takes. Read once per plan,
    // and again when a nested template changed.
    const TemplatePlan::Crossings& crossingsNow() {
        // Kept in the Builder as well, so the check against the nested templates runs once per
        // build although several children may ask. The lock is held while reading, so a second
        // build waits and then finds the finished result.
        if (!crossings) {
            std::lock_guard<std::mutex> lock(topPlan->crossingsLock);
            if (!topPlan->crossings || !stillHolds(*topPlan->crossings)) topPlan->crossings = readCrossings();
            crossings = topPlan->crossings;
        }
        return *crossings;
    }

    // Leaves child k of the root `parent` unbuilt when it is asked for, starts inactive and no
    // reference crosses its border, holding its creation numbers.
    bool defer(SceneObject& parent, uint32_t k) {
        const TemplatePlan::Node& n = topPlan->nodes[k];
        std::shared_ptr<const Template> inner;
        const TplJson* name = n.name;
        // Only an explicit false counts; -1, not given, does not.
        bool inactive = n.active == 0;
        if (n.instance) {
            Nested r = nested(n);
            // Not deferred, so that build() goes on to buildInstance, which logs the missing
            // template.
            if (!r.tpl) return false;
            inner = std::move(r.tpl);
            const std::shared_ptr<const TemplatePlan>& p = r.plan;
            // When the nested root is itself an instance, its name and active flag lie another
            // level down and are not known here, so the child is built at once.
            if (p->nodes.empty() || p->nodes[0].instance) return false;
            // The override goes before the nested root's own value, in line with buildInstance. A
            // nested root with "active" false under an override of true is therefore not deferred.
            name = n.overrideName ? n.overrideName : p->nodes[0].name;
            inactive = n.overrideActive ? !n.overrideActive->get<bool>() : p->nodes[0].active == 0;
        }
        if (!inactive) return false;
        const std::string_view nameText = name ? std::string_view(name->get_ref<const std::string&>()) : "";
        const auto& names = deferOptions->defer;
        if (std::find(names.begin(), names.end(), nameText) == names.end()) return false;
        // Asked last, because it may have to read the whole plan and its nested templates, while
        // the tests above look at one node.
        const TemplatePlan::Crossings& c = crossingsNow();
        if (c.crosses[k] != 0) return false;
        const uint64_t count = c.counts[k];
        // The numbers are reserved at the moment build() would have used them, so siblings made
        // after this one are numbered as if the child were already there.
        DeferredChild d = DeferredChildMaker::make(nameText, topTemplate, std::move(inner), topPlan, env, parent.ref(),
                                                   parent.world().reserveSequences(count), count, k);
        deferOptions->deferred->push_back(std::move(d));
        return true;
    }

    void buildInstance(SceneObject& o, const TemplatePlan& plan, uint32_t i) {
        const TemplatePlan::Node& n = plan.nodes[i];
        Nested r = nested(n);
        const std::shared_ptr<const Template>& inner = r.tpl;
        if (!inner || ++depth > 32) {
            Log::error("template {}: {}: nested template \"{}\" is not available", *file, plan.path(i),
                       n.instanceKey);
            return;
        }
        std::shared_ptr<const TemplatePlan> innerPlan = std::move(r.plan);
        // While the nested plan is built, messages from build() name the nested template's file;
        // the outer name is put back afterwards.
        const std::string* saved = file;
        file = &inner->file();
        if (!innerPlan->nodes.empty()) build(o, *innerPlan, 0);
        plans.push_back(std::move(innerPlan));
        file = saved;
        --depth;
        // Overrides come after the nested build, since they would otherwise be overwritten by the
        // values of the nested root.
        if (n.overrideName) o.setName(n.overrideName->get_ref<const std::string&>());
        if (n.overrideT) {
            // A throwaway node that only carries p, r and s, so an override is read and applied by
            // the same code as an ordinary transform.
            TemplatePlan::Node t;
            TemplatePlan::readTransform(t, *n.overrideT);
            applyTransform(o, t);
        }
        if (n.overrideActive) o.setActive(n.overrideActive->get<bool>());
        // Added after the nested content, so when an object inside has the same id, the lookup
        // from the back finds the instance itself.
        if (n.hasId) ids.emplace_back(n.id, &o);
    }

    void applyProperties() {
        // Follows the order in which components were created and, within each, the order the JSON
        // object gives its properties. A value that cannot be set is logged and the loop goes on,
        // so the component still gets its other properties.
        for (auto& p : pending) {
            const ComponentRegistry::Entry* e = p.c->entry;
            for (const TemplatePlan::Prop& pr : p.c->props) {
                const PropertyDef* def = pr.def;
                if (!def) {
                    Log::warn("template {}: {}/components/{}: unknown property \"{}\" of {}", *file,
                              p.plan->path(p.node), p.c->slot, *pr.name, e->name);
                    continue;
                }
                bool ok = false;
                diag::guarded("template property", [&] {
                    ok = pr.prepared ? def->setPrepared(*p.comp, pr.prepared.get(), *this)
                                     : def->set(*p.comp, *pr.value, *this);
                });
                if (!ok)
                    Log::warn("template {}: {}/components/{}: bad value for property \"{}\" of {}", *file,
                              p.plan->path(p.node), p.c->slot, *pr.name, e->name);
            }
        }
    }
};

// number() must cover the whole tree before write() starts, because a property may refer to an
// object that is written later. objectById and asset return null, as nothing is resolved while
// writing.
struct Writer : PropertyContext {
    std::map<const SceneObject*, int64_t> ids;
    SceneObject* objectById(int64_t) const override { return nullptr; }
    int64_t idOf(const SceneObject* o) const override {
        auto it = ids.find(o);
        // A reference to an object outside the written tree has no id here and yields -1.
        return it == ids.end() ? -1 : it->second;
    }
    std::shared_ptr<void> asset(const std::string&, const std::string&) const override { return nullptr; }

    void number(const SceneObject& o) {
        // The size is read before the insertion, so ids start at 1 and run in pre-order. A root
        // with children A and B, where A has one child, gets root 1, A 2, A's child 3 and B 4.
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
        // An unnamed layer such as 3 is written as its number, which the plan accepts in place of
        // a name.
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
            // Components of unregistered types have no property list to write from and are left
            // out, as are those already marked for destruction.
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
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested next.
    TplJson j = TplJson::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return fail("not valid JSON");
    // The object test has to stand first, because value() throws on anything that is not an
    // object.
    if (!j.is_object() || j.value("format", std::string()) != "tpl/1")
        return fail("missing \"format\":\"tpl/1\"");
    if (!j.contains("root") || !j["root"].is_object()) return fail("missing \"root\" object");
    auto t = std::make_shared<Template>();
    // fail() uses file by reference, so it is moved away only here, where no failure can follow.
    // Likewise the references are collected before j is moved into the template.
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
    // The same shape that parse() accepts, so plan() treats a template written from an object like
    // one read from text.
    t->json_ = {{"format", "tpl/1"}, {"root", w.write(root)}};
    collectRefs(t->json_["root"], t->assets_, t->templates_);
    return t;
}

SceneObject* instantiate(const Template& tpl, const InstantiateOptions& opt) {
    World& world = Engine::get().world();
    std::shared_ptr<const TemplatePlan> plan = tpl.plan();
    Builder b;
    b.env = opt.env;
    b.file = &tpl.file();
    // Room for a typical view at once rather than growing step by step.
    b.pending.reserve(std::max<size_t>(16, plan->nodes.size() * 2));
    b.ids.reserve(plan->nodes.size());
    // A deferred child must keep the template alive after this call returns. If the template is
    // not owned by a shared_ptr the lock gives null, and all children are built now.
    if (opt.deferred && !opt.defer.empty())
        if (std::shared_ptr<const Template> held = tpl.weak_from_this().lock()) {
            b.deferOptions = &opt;
            b.topTemplate = std::move(held);
            b.topPlan = plan;
        }
    // Objects, placement and properties all come before endBuild, which thus receives a fully set
    // up root.
    world.beginBuild();
    SceneObject* root = opt.parent ? world.createObject("", opt.parent)
                                   : world.createObjectIn(opt.scene ? *opt.scene : world.activeScene(), "");
    if (!plan->nodes.empty()) b.build(*root, *plan, 0);
    if (opt.parent && opt.keepWorld) {
        // Takes the numbers the template gave as local values and sets them as world values. Under
        // an unrotated, unscaled parent at x = 10, a root with x = 3 ends up at world x 3, which
        // is local x -7.
        Transform& t = root->transform();
        Vec3 p = t.localPosition();
        float z = t.localEulerZ();
        t.setPosition(p);
        t.setEulerZ(z);
    }
    // Comes after keepWorld, so an explicit world position wins over the one from the template.
    if (opt.worldPosition) root->transform().setPosition(*opt.worldPosition);
    b.applyProperties();
    world.endBuild(root);
    return root;
}

SceneObject* DeferredChild::build() {
    // plan_ also marks that the child is still to be built. It is moved out before the parent is
    // checked, so a later call returns null even if this one found the parent gone.
    if (!plan_) return nullptr;
    const std::shared_ptr<const TemplatePlan> plan = std::move(plan_);
    const std::shared_ptr<const Template> tpl = std::move(tpl_);
    name_ = {}; // it may have been text of the templates let go here
    SceneObject* parent = parent_.get();
    if (!parent || parent->isMarkedForDestroy()) return nullptr;
    World& world = parent->world();
    // No deferOptions are set on this Builder, so everything below the child is built at once.
    Builder b;
    b.env = env_;
    b.file = &tpl->file();
    b.pinned = std::move(inner_);
    b.pinnedKey = plan->nodes[node_].instanceKey;
    world.beginBuild();
    SceneObject* o = nullptr;
    {
        // Covers just the creation of objects and components, the things counted when the range
        // was reserved. Properties and endBuild run after the scope has closed.
        World::ReservedSequences held(world, firstSeq_, seqCount_);
        o = world.createObject("", parent);
        b.build(*o, *plan, node_);
    }
    // Its place among the siblings: after those made before it.
    size_t at = 0;
    // Counts the siblings with a lower creation number. With siblings numbered 4 and 20 and this
    // child holding 9, one is lower, so it goes to index 1, between them.
    for (size_t k = 0; k < parent->childCount(); ++k)
        if (const SceneObject* c = parent->child(k); c != o && c->sequence() < o->sequence()) ++at;
    o->setSiblingIndex(at);
    b.applyProperties();
    world.endBuild(o);
    return o;
}

// Ids are numbered within src, so they connect the copies with each other and not with the
// originals. The temporary template may outlive this call, since deferred children hold it through
// a shared_ptr.
SceneObject* cloneObject(const SceneObject& src, const InstantiateOptions& options) {
    auto tpl = Template::fromObject(src);
    return instantiate(*tpl, options);
}

} // namespace plat
