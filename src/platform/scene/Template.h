// Object templates: our JSON format for a hierarchy of objects with their components.
//
//   {"format":"tpl/1","root":NODE}
//   NODE = {"name","id","active","layer","t":{"p":[x,y,z],"r":[ex,ey,ez],"s":[sx,sy,sz]},
//           "components":[{"type","enabled","props":{...}}], "children":[NODE...]}
//        | {"instance":"Assets/Game/....prefab","override":{"name","active","t"}}
//
// Property values are scalars, arrays, colours as float arrays, {"asset":key,"kind":k},
// {"atlas":tag,"sprite":name} and {"ref":id[,"comp":"Type"]} for an object inside the instance.
// Engine scenes are templates with the extension ".scene". Templates are immutable once parsed.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Handle.h"

namespace plat {

class Scene;
class SceneObject;
struct TemplatePlan;

class Template : public std::enable_shared_from_this<Template> {
  public:
    // Null (with the reason in *error) for text that is not a template.
    static std::shared_ptr<const Template> parse(std::string_view text, std::string file,
                                                 std::string* error = nullptr);
    // Writes a live object and its subtree through the components' property tables.
    static std::shared_ptr<const Template> fromObject(const SceneObject& root, std::string file = "<clone>");

    const std::string& file() const { return file_; }
    const TplJson& json() const { return json_; }
    // Asset keys ({"asset":key}) and nested template keys ("instance") it references.
    const std::vector<std::pair<std::string, std::string>>& assetRefs() const { return assets_; }
    const std::vector<std::string>& templateRefs() const { return templates_; }
    // What building it takes, read from the JSON on first use (again when component types
    // were registered since).
    std::shared_ptr<const TemplatePlan> plan() const;

  private:
    std::string file_;
    TplJson json_;
    std::vector<std::pair<std::string, std::string>> assets_;
    std::vector<std::string> templates_;
    mutable std::mutex planLock_;
    mutable std::shared_ptr<const TemplatePlan> plan_;
};

// Where a template finds the assets and nested templates it references (already loaded).
class TemplateEnv {
  public:
    virtual ~TemplateEnv() = default;
    virtual std::shared_ptr<void> asset(const std::string& key, const std::string& kind) const = 0;
    virtual std::shared_ptr<const Template> nested(const std::string& key) const = 0;
};

class DeferredChild;

struct InstantiateOptions {
    SceneObject* parent = nullptr; // null: a root of `scene` (the active scene by default)
    Scene* scene = nullptr;
    std::optional<Vec3> worldPosition;
    bool keepWorld = false; // under a parent: treat the template's placement as world placement
    const TemplateEnv* env = nullptr;
    // Children of the root by these names that start inactive are not built but handed out in
    // *deferred, to be built when first needed (a template held by a shared_ptr only). A child
    // that references objects outside it, or is referenced from outside, is built at once.
    std::span<const std::string_view> defer;
    std::vector<DeferredChild>* deferred = nullptr;
};

// Builds the template's objects, applies every property, then runs the create and enable hooks
// pre-order. Unknown component types are logged with the file and the path and skipped.
SceneObject* instantiate(const Template& tpl, const InstantiateOptions& options = {});
// An independent copy of a live object, through the same property tables.
SceneObject* cloneObject(const SceneObject& src, const InstantiateOptions& options = {});

// A child of an instance's root left unbuilt (InstantiateOptions::defer). build() makes it under
// the same parent, in the sibling place and with the creation numbers it would have had, so it
// starts, updates and draws in the order it would have had built with the rest. The environment
// must outlive it.
class DeferredChild {
  public:
    std::string_view name() const { return name_; } // empty once built
    bool pending() const { return plan_ != nullptr; }
    // The child, built now; null once built or when its parent is gone.
    SceneObject* build();

  private:
    friend struct DeferredChildMaker;
    std::string_view name_; // in the JSON of tpl_ or inner_
    std::shared_ptr<const Template> tpl_, inner_; // the node's template; an instance's own
    std::shared_ptr<const TemplatePlan> plan_;
    const TemplateEnv* env_ = nullptr;
    ObjRef parent_;
    uint64_t firstSeq_ = 0;
    uint32_t seqCount_ = 0;
    uint32_t node_ = 0;
};

} // namespace plat
