#include "platform/ui/Package.h"

#include <algorithm>
#include <set>

#include "platform/sys/Log.h"
#include "platform/ui/Controller.h"
#include "platform/ui/JsonUtil.h"
#include "platform/ui/Widgets.h"

namespace plat::ui {

using namespace detail;

namespace {

// Owns the loaded packages. The Package pointers handed out elsewhere are borrowed from this map
// and end when the entry is erased.
std::map<std::string, std::unique_ptr<Package>>& packages() {
    static std::map<std::string, std::unique_ptr<Package>> p;
    return p;
}

struct FactoryState {
    std::map<std::string, Factory::Creator> classes;
    Factory::LoaderCreator loader;
};

FactoryState& factory() {
    static FactoryState f;
    return f;
}

const std::set<std::string>& childTypes() {
    static const std::set<std::string> t = {"graph", "image", "loader", "text",      "richtext",
                                            "input", "group", "list",   "component", "movieclip"};
    return t;
}

bool splitURL(const std::string& url, std::string& pkg, std::string& item) {
    if (url.rfind("ui://", 0) != 0) return false;
    std::string rest = url.substr(5);
    auto slash = rest.find('/');
    if (slash == std::string::npos) return false;
    pkg = rest.substr(0, slash);
    item = rest.substr(slash + 1);
    return true;
}

// An unknown name also returns Display, so callers must test ok before using the result.
GearType gearTypeFrom(const std::string& s, bool& ok) {
    ok = true;
    if (s == "display") return GearType::Display;
    if (s == "xy") return GearType::XY;
    if (s == "size") return GearType::Size;
    if (s == "look") return GearType::Look;
    if (s == "text") return GearType::Text;
    if (s == "icon") return GearType::Icon;
    if (s == "color") return GearType::Color;
    ok = false;
    return GearType::Display;
}

// Leaves t as it was when the name is unknown. Package::parse uses the result to reject a
// description, which lets constructFromItem ignore it later.
bool transitionTypeFrom(const std::string& s, TransitionItemType& t) {
    static const std::map<std::string, TransitionItemType> m = {
        {"xy", TransitionItemType::XY},
        {"size", TransitionItemType::Size},
        {"scale", TransitionItemType::Scale},
        {"alpha", TransitionItemType::Alpha},
        {"rotation", TransitionItemType::Rotation},
        {"visible", TransitionItemType::Visible},
        {"color", TransitionItemType::Color},
        {"animation", TransitionItemType::Animation},
        {"controller", TransitionItemType::Controller},
        {"text", TransitionItemType::Text},
        {"shake", TransitionItemType::Shake},
    };
    auto it = m.find(s);
    if (it == m.end()) return false;
    t = it->second;
    return true;
}

// A value of a transition item, in the shape its type needs.
bool readTransValue(const Json& v, TransitionItemType type, Transition::Value& out) {
    // On a shape mismatch this returns false, but out may already be partly written: [5, "x"] sets
    // a to 5 and then fails. Callers drop the item in that case.
    switch (type) {
    case TransitionItemType::XY:
    case TransitionItemType::Size:
    case TransitionItemType::Scale:
        if (!v.is_array() || v.size() != 2) return false;
        for (int i = 0; i < 2; ++i) {
            // A null leaves that axis out of the item: [null, 20] clears has[0] and sets b to 20,
            // so the two axes can be driven separately.
            if (v[i].is_null())
                out.has[i] = false;
            else if (v[i].is_number())
                (i == 0 ? out.a : out.b) = v[i].get<float>();
            else
                return false;
        }
        return true;
    case TransitionItemType::Alpha:
    case TransitionItemType::Rotation:
        if (!v.is_number()) return false;
        out.a = v.get<float>();
        return true;
    case TransitionItemType::Visible:
        if (!v.is_boolean()) return false;
        out.flag = v.get<bool>();
        return true;
    case TransitionItemType::Color:
        return v.is_string() && parseColorText(v.get<std::string>(), out.col);
    case TransitionItemType::Animation:
        if (!v.is_object()) return false;
        out.flag = flag(v, "playing", true);
        out.a = num(v, "frame", -1);
        return true;
    case TransitionItemType::Controller:
        if (!v.is_object()) return false;
        out.s = str(v, "controller");
        out.a = num(v, "page", 0);
        out.flag = true;
        return true;
    case TransitionItemType::Text:
        if (!v.is_string()) return false;
        out.s = v.get<std::string>();
        return true;
    case TransitionItemType::Shake:
        if (!v.is_object()) return false;
        out.a = num(v, "amplitude", 3);
        return true;
    }
    return false;
}

} // namespace

// ---- BuildContext ----------------------------------------------------------------------------

void BuildContext::fail(const std::string& what) {
    // Later calls are silent, so the log shows the first cause and not the failures that follow
    // from it. Callers must still return by themselves; this just sets the flag and logs.
    if (failed) return;
    failed = true;
    std::string file = pkg ? pkg->file() : std::string("?");
    std::string where = "component '" + item + "'";
    if (!child.empty()) where += ", child '" + child + "'";
    Log::error("ui: " + file + ": " + where + ": " + what);
}

// ---- PackageItem -----------------------------------------------------------------------------

std::string PackageItem::url() const {
    return "ui://" + (owner ? owner->name() : std::string()) + "/" + name;
}

// Resolved on demand, because the atlas may arrive after the item was made. A null result for an
// absent atlas is not cached, so a later call can succeed once onAtlas has stored the texture.
UiTexturePtr PackageItem::texture() const {
    if (type != PackageItemType::Image || !owner) return nullptr;
    // A cached texture that is no longer valid is looked up again from the atlas, which picks up a
    // replacement delivered in the meantime.
    if (cachedTexture && cachedTexture->valid()) return cachedTexture;
    UiTexturePtr atlasTex = owner->atlasTexture(atlas);
    if (!atlasTex) return nullptr;
    // A rect without a positive width and height stands for the whole atlas.
    cachedTexture = rect.w > 0 && rect.h > 0 ? atlasTex->region(rect) : atlasTex;
    return cachedTexture;
}

// ---- Package ---------------------------------------------------------------------------------

Package::~Package() {
    *alive_ = false;
}

// Returns null if the description is rejected, in which case nothing is registered. The returned
// pointer belongs to the registry.
Package* Package::addPackage(const std::string& bytes, const std::string& assetPrefix, LoadFunc loadFunc) {
    std::unique_ptr<Package> p(new Package());
    p->prefix_ = assetPrefix;
    if (!p->parse(bytes)) return nullptr;
    auto& all = packages();
    // The name is known only after parsing. If it is already registered, the earlier package is
    // returned, the new one is discarded, and the loader is not called.
    if (auto it = all.find(p->name_); it != all.end()) return it->second.get();
    Package* raw = p.get();
    all[p->name_] = std::move(p);
    // Ask for every atlas; each answer counts, null included.
    std::vector<std::string> atlases;
    for (auto& a : raw->desc_["atlases"])
        atlases.push_back(a["file"].get<std::string>());
    // The full count must be set before the first request, because a loader may answer inside the
    // call. With two atlases answered at once it runs 2, 1, 0; counting up per request would reach
    // zero after the first and release the waiters too early.
    raw->pending_ = static_cast<int>(atlases.size());
    for (auto& a : atlases) {
        // The callback can outlive the package, so it holds a weak reference to the alive flag
        // next to the raw pointer. Once the package is destroyed the lock fails or the flag reads
        // false, and raw is not touched.
        std::weak_ptr<bool> alive = raw->alive_;
        auto done = [alive, raw, a](UiTexturePtr tex) {
            auto l = alive.lock();
            if (!l || !*l) return;
            raw->onAtlas(a, std::move(tex));
        };
        if (loadFunc)
            loadFunc(assetPrefix + "_" + a, ".png", ResourceType::Texture, done);
        else
            done(nullptr);
    }
    return raw;
}

// Checks the structure up front so that the build code can index arrays and objects without
// repeating the tests. The first problem is logged and ends the parse. Images, movie clips and
// components share items_, so a name used in more than one section ends up as the one read last,
// components after movie clips after images.
bool Package::parse(const std::string& bytes) {
    std::string file = this->file();
    auto bad = [&](const std::string& item, const std::string& what) {
        Log::error("ui: " + file + ": " + (item.empty() ? std::string() : item + ": ") + what);
        return false;
    };
    try {
        desc_ = Json::parse(bytes);
    } catch (const std::exception& e) {
        return bad("", std::string("malformed description: ") + e.what());
    }
    if (!desc_.is_object()) return bad("", "malformed description: not an object");
    if (str(desc_, "format") != "uipkg/1") return bad("", "malformed description: format is not \"uipkg/1\"");
    name_ = str(desc_, "name");
    if (name_.empty()) return bad("", "malformed description: no package name");
    // A package without atlases gets an empty array, so the loops here and in addPackage need no
    // special case.
    if (!has(desc_, "atlases")) desc_["atlases"] = Json::array();
    if (!desc_["atlases"].is_array()) return bad("atlases", "not an array");
    std::set<std::string> atlasNames;
    for (auto& a : desc_["atlases"]) {
        if (!a.is_object() || str(a, "file").empty()) return bad("atlases", "an atlas without \"file\"");
        atlasNames.insert(a["file"].get<std::string>());
    }
    auto section = [&](const char* key) -> const Json* {
        if (!has(desc_, key)) return nullptr;
        return &desc_[key];
    };
    if (const Json* imgs = section("images")) {
        if (!imgs->is_object()) return bad("images", "not an object");
        for (auto& [name, d] : imgs->items()) {
            auto it = std::make_unique<PackageItem>();
            it->owner = this;
            it->type = PackageItemType::Image;
            it->name = name;
            // One flag gathers the results of the entry check and both rectangles, so a malformed
            // image is reported once, whichever part is wrong.
            bool ok = d.is_object();
            if (ok) {
                it->atlas = str(d, "atlas");
                it->rect = rect(d, "rect", {}, &ok);
                if (has(d, "scale9")) {
                    it->hasScale9 = true;
                    it->scale9 = rect(d, "scale9", {}, &ok);
                }
            }
            if (!ok) return bad("image '" + name + "'", "malformed entry");
            // An image must name an atlas listed by this package; otherwise its texture could
            // never be resolved.
            if (!atlasNames.count(it->atlas))
                return bad("image '" + name + "'", "unknown atlas '" + it->atlas + "'");
            items_[name] = std::move(it);
        }
    }
    if (const Json* clips = section("movieclips")) {
        if (!clips->is_object()) return bad("movieclips", "not an object");
        for (auto& [name, d] : clips->items()) {
            auto it = std::make_unique<PackageItem>();
            it->owner = this;
            it->type = PackageItemType::MovieClip;
            it->name = name;
            // The frames array is required but may be empty. Each frame refers to its image by
            // name, and that name is not looked up here.
            if (!d.is_object() || !has(d, "frames") || !d["frames"].is_array())
                return bad("movie clip '" + name + "'", "malformed entry");
            it->interval = num(d, "interval", 0.1f);
            it->repeatDelay = num(d, "repeatDelay", 0);
            it->swing = flag(d, "swing", false);
            for (auto& f : d["frames"]) {
                if (!f.is_object() || str(f, "image").empty())
                    return bad("movie clip '" + name + "'", "a frame without an image");
                it->frames.push_back({str(f, "image"), num(f, "delay", 0)});
            }
            items_[name] = std::move(it);
        }
    }
    if (const Json* comps = section("components")) {
        if (!comps->is_object()) return bad("components", "not an object");
        for (auto& [name, d] : comps->items()) {
            std::string where = "component '" + name + "'";
            if (!d.is_object()) return bad(where, "not an object");
            bool ok = true;
            // Called for the ok flag alone; the vector is read again during construction, where no
            // such check is made.
            vec2(d, "size", {}, &ok);
            if (!ok) return bad(where, "malformed \"size\"");
            if (has(d, "children")) {
                if (!d["children"].is_array()) return bad(where, "\"children\" is not an array");
                int i = 0;
                for (auto& c : d["children"]) {
                    // An unnamed child is shown in messages by its position: the third one is
                    // "#2". The description itself is not changed.
                    std::string cn =
                        c.is_object() ? str(c, "name", "#" + std::to_string(i)) : "#" + std::to_string(i);
                    std::string cw = where + ", child '" + cn + "'";
                    if (!c.is_object()) return bad(cw, "not an object");
                    std::string type = str(c, "type");
                    // Rejecting unknown types here means that Factory::newObject must know each
                    // name in childTypes, apart from "component", which constructFromItem handles
                    // itself. A new kind has to be added in both places.
                    if (!childTypes().count(type)) return bad(cw, "unknown type '" + type + "'");
                    vec2(c, "xy", {}, &ok);
                    vec2(c, "size", {}, &ok);
                    vec2(c, "pivot", {}, &ok);
                    vec2(c, "scale", {}, &ok);
                    if (!ok) return bad(cw, "malformed xy, size, pivot or scale");
                    if (has(c, "gears") && !c["gears"].is_array())
                        return bad(cw, "\"gears\" is not an array");
                    ++i;
                }
            }
            for (const char* k : {"controllers", "transitions"})
                if (has(d, k) && !d[k].is_array())
                    return bad(where, std::string("\"") + k + "\" is not an array");
            // Item types are checked now, while the values are read at build time, so a wrong
            // value fails the component that uses it and not the whole package.
            if (has(d, "transitions"))
                for (auto& t : d["transitions"]) {
                    if (!t.is_object() || !has(t, "items") || !t["items"].is_array())
                        return bad(where, "a transition without items");
                    for (auto& ti : t["items"]) {
                        TransitionItemType tt;
                        if (!ti.is_object() || !transitionTypeFrom(str(ti, "type"), tt))
                            return bad(where + ", transition '" + str(t, "name") + "'",
                                       "unknown item type '" +
                                           (ti.is_object() ? str(ti, "type") : std::string()) + "'");
                    }
                }
            auto it = std::make_unique<PackageItem>();
            it->owner = this;
            it->type = PackageItemType::Component;
            it->name = name;
            // Points into desc_ and is not a copy, so the component entries must stay unchanged
            // for as long as the item is in use.
            it->desc = &d;
            it->extension = str(d, "extension");
            items_[name] = std::move(it);
        }
    }
    return true;
}

// Stores one answer from the loader. A null texture is stored and counted like any other, so a
// failed atlas gives a warning but does not hold up the callers waiting in loadAllAssets.
void Package::onAtlas(const std::string& atlas, UiTexturePtr tex) {
    // An answer for a known atlas after the count has run out is a replacement: it swaps the
    // texture without touching pending_ or running waiters again.
    if (atlases_.count(atlas) && pending_ <= 0) {
        atlases_[atlas] = std::move(tex);
        return;
    }
    atlases_[atlas] = std::move(tex);
    if (!atlases_[atlas]) Log::warn("ui: " + file() + ": atlas '" + atlas + "' did not load");
    if (--pending_ == 0) {
        // The list is moved to a local first, so a callback that calls back into the package does
        // not disturb the loop.
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& w : waiting)
            if (w) w();
    }
}

// Runs done at once if nothing is pending, else after the last atlas has answered. That means
// answered, not loaded: a texture may still be null. An empty function is accepted in both cases.
void Package::loadAllAssets(std::function<void()> done) {
    if (pending_ <= 0) {
        if (done) done();
        return;
    }
    waiting_.push_back(std::move(done));
}

// Null covers three cases alike: an unknown name, an atlas not yet answered, and one that failed.
UiTexturePtr Package::atlasTexture(const std::string& atlas) const {
    auto it = atlases_.find(atlas);
    return it == atlases_.end() ? nullptr : it->second;
}

Package* Package::getByName(const std::string& name) {
    auto it = packages().find(name);
    return it == packages().end() ? nullptr : it->second.get();
}

// Ends the package and its items, so Package and PackageItem pointers taken earlier must not be
// used afterwards, including those that nodes return from packageItem(). Atlas answers still on
// their way are dropped through the alive flag.
void Package::removePackage(const std::string& name) {
    packages().erase(name);
}

void Package::removeAllPackages() {
    packages().clear();
}

PackageItem* Package::getItem(const std::string& name) {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.get();
}

std::string Package::normalizeURL(const std::string& url) {
    return url;
}

// Returns null without logging for a malformed URL, an unloaded package or an unknown item, so it
// can be used to probe. The createObject family logs these cases.
PackageItem* Package::getItemByURL(const std::string& url) {
    std::string pkg, item;
    if (!splitURL(url, pkg, item)) return nullptr;
    Package* p = getByName(pkg);
    return p ? p->getItem(item) : nullptr;
}

UiTexturePtr Package::getImageTexture(const std::string& url) {
    PackageItem* it = getItemByURL(url);
    return it ? it->texture() : nullptr;
}

NodePtr Package::createObject(const std::string& pkg, const std::string& name) {
    Package* p = getByName(pkg);
    if (!p) {
        Log::error("ui: package '" + pkg + "' is not loaded (ui://" + pkg + "/" + name + ")");
        return nullptr;
    }
    return p->createObject(name);
}

// The creation calls narrow step by step: URL to package and name, name to item, item to node.
// Each step logs its own failure and returns null.
NodePtr Package::createObjectFromURL(const std::string& url) {
    std::string pkg, item;
    if (!splitURL(url, pkg, item)) {
        Log::error("ui: not a package url: '" + url + "'");
        return nullptr;
    }
    return createObject(pkg, item);
}

NodePtr Package::createObject(const std::string& name) {
    PackageItem* it = getItem(name);
    if (!it) {
        Log::error("ui: " + file() + ": no item '" + name + "' in package '" + name_ + "'");
        return nullptr;
    }
    return createObject(*it);
}

// Builds a free-standing object with no parent. There is no child entry for it, so a component
// made here gets neither setupBeforeAdd nor setupAfterAdd, and its name stays as its class left
// it.
NodePtr Package::createObject(PackageItem& item) {
    BuildContext bc;
    bc.pkg = this;
    bc.item = item.name;
    if (item.type == PackageItemType::Image) {
        auto img = std::make_shared<Image>();
        // A minimal child entry lets an image go through the same setup as one placed inside a
        // component. Movie clips below do the same.
        Json d = {{"src", item.name}};
        img->setupBeforeAdd(d, bc);
        return img;
    }
    if (item.type == PackageItemType::MovieClip) {
        auto mc = std::make_shared<MovieClip>();
        Json d = {{"src", item.name}};
        mc->setupBeforeAdd(d, bc);
        return mc;
    }
    NodePtr obj = Factory::newComponent(item);
    auto comp = std::dynamic_pointer_cast<Component>(obj);
    if (!comp) {
        Log::error("ui: " + file() + ": the class registered for " + item.url() + " is not a component");
        return nullptr;
    }
    // constructFromItem reports failure through bc.failed and may leave a half-built tree, so the
    // component is disposed before it is dropped. onBuiltFromPackage runs on success alone, after
    // children, transitions and extension are in place.
    comp->constructFromItem(bc);
    if (bc.failed) {
        comp->dispose();
        return nullptr;
    }
    comp->onBuiltFromPackage();
    return comp;
}

// ---- Factory ---------------------------------------------------------------------------------

void Factory::registerClass(const std::string& url, Creator c) {
    factory().classes[url] = std::move(c);
}
void Factory::unregisterClass(const std::string& url) {
    factory().classes.erase(url);
}
void Factory::setLoaderClass(LoaderCreator c) {
    factory().loader = std::move(c);
}

// A loader hook that is unset or returns null falls back to the plain Loader, so the result is not
// null.
std::shared_ptr<Loader> Factory::newLoader() {
    if (factory().loader)
        if (auto l = factory().loader()) return l;
    return std::make_shared<Loader>();
}

// Makes an empty node that the caller still has to set up. Here "component" gives a bare
// Component; children of that type go through newComponent, which needs the package item to choose
// a class.
NodePtr Factory::newObject(const std::string& type) {
    if (type == "graph") return std::make_shared<Graph>();
    if (type == "image") return std::make_shared<Image>();
    if (type == "loader") return newLoader();
    if (type == "text") return std::make_shared<TextField>();
    if (type == "richtext") return std::make_shared<RichText>();
    if (type == "input") return std::make_shared<TextInput>();
    if (type == "group") return std::make_shared<Group>();
    if (type == "list") return std::make_shared<List>();
    if (type == "movieclip") return std::make_shared<MovieClip>();
    if (type == "component") return std::make_shared<Component>();
    return nullptr;
}

// A class registered for the item's URL wins over the extension in its description. An empty
// creator, or one that returns null, falls through to the extension, and an unknown extension
// gives a plain Component. The result has no content until constructFromItem runs.
NodePtr Factory::newComponent(const PackageItem& item) {
    auto& f = factory();
    if (auto it = f.classes.find(item.url()); it != f.classes.end() && it->second)
        if (auto obj = it->second()) return obj;
    if (item.extension == "button") return std::make_shared<Button>();
    if (item.extension == "progressbar") return std::make_shared<ProgressBar>();
    if (item.extension == "slider") return std::make_shared<Slider>();
    if (item.extension == "combobox") return std::make_shared<ComboBox>();
    return std::make_shared<Component>();
}

void Factory::clear() {
    factory().classes.clear();
    factory().loader = nullptr;
}

// ---- Construction from the description -------------------------------------------------------

void Node::setupBeforeAdd(const Json& d, BuildContext&) {
    // Runs before the node has a parent, so nothing here may look up siblings or controllers.
    // Absent keys keep the current values, which matters for components: they were already built
    // from their own item.
    if (has(d, "name")) name_ = str(d, "name");
    Vec2 p = vec2(d, "xy", {x_, y_});
    // Position, and scale further down, are written straight to the fields, bypassing setXY and
    // setScale and whatever those trigger.
    x_ = p.x;
    y_ = p.y;
    if (has(d, "size")) {
        Vec2 s = vec2(d, "size", {w_, h_});
        // For a nested component this is the second resize. An item of size [100, 40] placed with
        // size [200, 40] is built at 100 wide and then resized to 200, so the placement wins.
        setSize(s.x, s.y);
    }
    if (has(d, "pivot")) {
        Vec2 pv = vec2(d, "pivot", {0, 0});
        setPivot(pv.x, pv.y, flag(d, "anchor", false) || flag(d, "pivotAsAnchor", false));
    }
    if (has(d, "scale")) {
        Vec2 s = vec2(d, "scale", {1, 1});
        sx_ = s.x;
        sy_ = s.y;
    }
    rotation_ = num(d, "rotation", rotation_);
    alpha_ = num(d, "alpha", alpha_);
    visible_ = flag(d, "visible", visible_);
    touchable_ = flag(d, "touchable", touchable_);
    if (has(d, "grayed")) setGrayed(flag(d, "grayed", false));
    if (has(d, "clickSound")) clickSound = str(d, "clickSound");
    clickInterval = num(d, "clickInterval", clickInterval);
    sortingOrder_ = integer(d, "sortingOrder", sortingOrder_);
}

void Node::setupAfterAdd(const Json& d, BuildContext& bc) {
    // The parent is needed because the group is found by name among its children. An unknown group
    // fails the whole component, whereas a gear that cannot be resolved is logged and skipped.
    if (has(d, "group") && parent_) {
        std::string g = str(d, "group");
        auto gn = std::dynamic_pointer_cast<Group>(parent_->getChild(g));
        if (gn)
            group_ = gn;
        else
            bc.fail("group '" + g + "' not found");
    }
    if (!has(d, "gears")) return;
    for (auto& g : d["gears"]) {
        if (!g.is_object()) continue;
        bool ok;
        GearType t = gearTypeFrom(str(g, "type"), ok);
        if (!ok) {
            Log::warn("ui: " + (bc.pkg ? bc.pkg->file() : std::string()) + ": component '" + bc.item +
                      "', child '" + name_ + "': unknown gear '" + str(g, "type") + "'");
            continue;
        }
        // Gears follow a controller of the parent component, not one of this node.
        Controller* c = parent_ ? parent_->getController(str(g, "controller")) : nullptr;
        if (!c) {
            Log::warn("ui: " + (bc.pkg ? bc.pkg->file() : std::string()) + ": component '" + bc.item +
                      "', child '" + name_ + "': no controller '" + str(g, "controller") + "'");
            continue;
        }
        Gear* gear = ensureGear(t);
        gear->setController(c);
        // The node's state as placed becomes the gear's default, so it has to be captured before
        // any gear is applied.
        gear->defaultValue = gear->capture();
        std::vector<int> pages;
        // Pages may be given by index or by name; names are turned into indices here, so the gear
        // stores numbers.
        if (has(g, "pages") && g["pages"].is_array())
            for (auto& p : g["pages"]) {
                if (p.is_number())
                    pages.push_back(p.get<int>());
                else if (p.is_string())
                    pages.push_back(c->pageIndexOf(p.get<std::string>()));
            }
        // A display gear needs just the list of pages, so values, default and tween settings are
        // not read for it.
        if (t == GearType::Display) {
            gear->pages = pages;
            continue;
        }
        // Starts from the captured default and overwrites what the entry supplies. With a captured
        // look of a = 1, b = 0, an entry of [0.5] gives a = 0.5 and leaves b at 0.
        auto readValue = [&](const Json& v, Gear::Value& out) {
            out = gear->defaultValue;
            switch (t) {
            case GearType::XY:
            case GearType::Size:
                if (v.is_array() && v.size() >= 2) {
                    out.a = v[0].get<float>();
                    out.b = v[1].get<float>();
                    if (v.size() >= 4) {
                        out.c = v[2].get<float>();
                        out.d = v[3].get<float>();
                    }
                }
                break;
            case GearType::Look:
                if (v.is_array() && v.size() >= 1) {
                    out.a = v[0].get<float>();
                    if (v.size() >= 2) out.b = v[1].get<float>();
                    if (v.size() >= 3) out.c = v[2].get<float>();
                    if (v.size() >= 4) out.d = v[3].get<float>();
                } else if (v.is_number())
                    out.a = v.get<float>();
                break;
            case GearType::Text:
            case GearType::Icon:
                if (v.is_string()) out.s = v.get<std::string>();
                break;
            case GearType::Color:
                if (v.is_string()) parseColorText(v.get<std::string>(), out.col);
                break;
            default:
                break;
            }
        };
        if (has(g, "values") && g["values"].is_array())
            for (size_t i = 0; i < g["values"].size() && i < pages.size(); ++i)
                readValue(g["values"][i], gear->values[pages[i]]);
        // Read after the page values on purpose of order: those fill their gaps from the captured
        // state, not from this explicit default.
        if (has(g, "default")) readValue(g["default"], gear->defaultValue);
        gear->tween = flag(g, "tween", false);
        gear->duration = num(g, "duration", gear->duration);
        gear->delay = num(g, "delay", 0);
        gear->ease = easeFromName(str(g, "ease", "QuadOut"));
    }
}

void Component::setupBeforeAdd(const Json& d, BuildContext& bc) {
    Node::setupBeforeAdd(d, bc);
    if (has(d, "opaque")) opaque_ = flag(d, "opaque", opaque_);
}

void Component::setupAfterAdd(const Json& d, BuildContext& bc) {
    // The base part goes first, so gears capture their default before the override changes title
    // or icon.
    Node::setupAfterAdd(d, bc);
    if (!has(d, "override")) return;
    const Json& o = d["override"];
    if (has(o, "title")) setText(str(o, "title"));
    if (has(o, "icon")) setIcon(str(o, "icon"));
    // Has an effect on buttons alone; other components ignore the key.
    if (has(o, "selected"))
        if (auto* b = dynamic_cast<Button*>(this)) b->setSelected(flag(o, "selected", false));
    // Sets the nested component's own controllers, by page index or page name. An unknown
    // controller gives a warning and the rest are still applied.
    if (has(o, "controllers") && o["controllers"].is_object())
        for (auto& [cn, page] : o["controllers"].items()) {
            Controller* c = getController(cn);
            if (!c) {
                Log::warn("ui: " + (bc.pkg ? bc.pkg->file() : std::string()) +
                          ": override of a missing controller '" + cn + "'");
                continue;
            }
            if (page.is_number())
                c->setSelectedIndex(page.get<int>());
            else if (page.is_string())
                c->setSelectedPage(page.get<std::string>());
        }
}

// Hook for subclasses. It receives the component's description once controllers, children and
// transitions exist, so an override can look them up by name.
void Component::constructExtension(const Json&, BuildContext&) {}

// Builds the tree in a fixed order: own properties, controllers, children, gears, transitions,
// extension, auto-play. On failure it returns early with bc.failed set and leaves the partial tree
// to the caller.
void Component::constructFromItem(BuildContext& bc) {
    const PackageItem* item = bc.pkg ? bc.pkg->getItem(bc.item) : nullptr;
    if (!item || !item->desc) {
        bc.fail("no description");
        return;
    }
    // The outermost component has depth 0 and each nesting adds 1, so depth 32 still builds and 33
    // fails. Without this limit a component that contains itself would recurse until the stack ran
    // out.
    if (bc.depth > 32) {
        bc.fail("components nest too deep (a cycle?)");
        return;
    }
    item_ = item;
    const Json& d = *item->desc;
    Vec2 s = vec2(d, "size", {w_, h_});
    setSize(s.x, s.y);
    // A component built from a package is opaque unless its description says otherwise, unlike the
    // field's initial value of false. Its placement may override this in setupBeforeAdd.
    opaque_ = flag(d, "opaque", true);
    std::string of = str(d, "overflow", "visible");
    overflow_ = of == "scroll" ? Overflow::Scroll : of == "hidden" ? Overflow::Hidden : Overflow::Visible;
    if (has(d, "pivot")) {
        Vec2 pv = vec2(d, "pivot", {0, 0});
        setPivot(pv.x, pv.y, flag(d, "anchor", false));
    }
    // Controllers must exist before the second pass over the children, because gears look them up
    // there by name.
    if (has(d, "controllers"))
        for (auto& cd : d["controllers"]) {
            if (!cd.is_object()) continue;
            auto c = std::make_shared<Controller>(str(cd, "name"));
            if (has(cd, "pages") && cd["pages"].is_array())
                for (auto& p : cd["pages"])
                    c->addPage(p.is_string() ? p.get<std::string>() : p.dump());
            addController(c);
            int sel = integer(cd, "selected", 0);
            if (sel != 0) c->setSelectedIndex(sel);
        }
    // Keeps each child with its entry for the second pass. The pointers refer to the item's
    // description, which outlives this call.
    std::vector<std::pair<NodePtr, const Json*>> built;
    if (has(d, "children"))
        for (auto& cd : d["children"]) {
            std::string type = str(cd, "type");
            bc.child = str(cd, "name");
            NodePtr obj;
            if (type == "component") {
                std::string src = str(cd, "src");
                // A source is either a full URL, which may lead to another package, or a bare item
                // name in the package being built.
                PackageItem* ci =
                    src.rfind("ui://", 0) == 0 ? Package::getItemByURL(src) : bc.pkg->getItem(src);
                if (!ci || ci->type != PackageItemType::Component) {
                    bc.fail("component '" + src + "' not found");
                    return;
                }
                // A fresh context makes messages name the nested component and its own package.
                BuildContext sub;
                sub.pkg = ci->owner;
                sub.item = ci->name;
                sub.depth = bc.depth + 1;
                NodePtr o = Factory::newComponent(*ci);
                auto comp = std::dynamic_pointer_cast<Component>(o);
                if (!comp) {
                    bc.fail("the class registered for " + ci->url() + " is not a component");
                    return;
                }
                comp->constructFromItem(sub);
                if (sub.failed) {
                    // The flag is copied without calling bc.fail, since the nested context has
                    // already logged the cause.
                    bc.failed = true;
                    return;
                }
                // Runs before the placement entry is applied, so the nested component still has
                // its item's size here, not the one this parent gives it.
                comp->onBuiltFromPackage();
                obj = comp;
            } else {
                obj = Factory::newObject(type);
            }
            if (!obj) {
                bc.fail("cannot make a '" + type + "'");
                return;
            }
            obj->setupBeforeAdd(cd, bc);
            if (bc.failed) return;
            addChild(obj);
            built.push_back({obj, &cd});
        }
    // The second pass waits until all children are added, so a child may name a group that comes
    // later in the list: child 0 can belong to a group that is child 3.
    for (auto& [obj, cd] : built) {
        bc.child = obj->name();
        obj->setupAfterAdd(*cd, bc);
        if (bc.failed) return;
    }
    // Cleared so that a failure in a transition is not blamed on the last child.
    bc.child.clear();
    // Applied after the whole second pass, when every gear has its values and overrides have been
    // made.
    for (auto& [obj, cd] : built)
        obj->applyGears(nullptr, true);
    if (has(d, "transitions"))
        for (auto& td : d["transitions"]) {
            auto t = std::make_shared<Transition>();
            t->name = str(td, "name");
            t->setAutoPlay(flag(td, "autoPlay", false));
            for (auto& id : td["items"]) {
                Transition::Item it;
                // The result can be ignored because Package::parse has already rejected unknown
                // types.
                transitionTypeFrom(str(id, "type"), it.type);
                it.time = num(id, "time", 0);
                it.target = str(id, "target");
                // A tween needs both ends. For an xy item, from [0, null] and to [100, null] set a
                // to 0 and 100 and clear has[1] at both ends. A shake has a duration without a
                // tween block, 0.5 by default, and its value is optional; the remaining kinds must
                // have a value.
                if (has(id, "tween") && id["tween"].is_object()) {
                    const Json& tw = id["tween"];
                    it.tween = true;
                    it.duration = num(tw, "duration", 0);
                    it.ease = easeFromName(str(tw, "ease", "QuadOut"));
                    bool ok = has(tw, "from") && has(tw, "to") &&
                              readTransValue(tw["from"], it.type, it.from) &&
                              readTransValue(tw["to"], it.type, it.to);
                    if (!ok) {
                        bc.fail("transition '" + t->name + "': malformed tween values");
                        return;
                    }
                } else if (it.type == TransitionItemType::Shake) {
                    it.duration = num(id, "duration", 0.5f);
                    if (has(id, "value")) readTransValue(id["value"], it.type, it.to);
                } else {
                    if (!has(id, "value") || !readTransValue(id["value"], it.type, it.to)) {
                        bc.fail("transition '" + t->name + "': malformed value");
                        return;
                    }
                }
                t->items.push_back(it);
            }
            addTransition(t);
        }
    constructExtension(d, bc);
    // Auto-play comes last so that transitions start on the finished component, extension
    // included. A nested component starts its own during its construction, before this parent
    // places it.
    for (auto& t : transitions_)
        if (t->autoPlay()) t->play({}, -1, 0);
}

} // namespace plat::ui
