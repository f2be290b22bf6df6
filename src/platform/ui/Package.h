// UI packages (our JSON description "uipkg/1" stored under "<path>_fui.bytes"), their items,
// and the object factory that builds nodes from them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Node.h"
#include "platform/ui/Texture.h"

namespace plat::ui {

class Package;
class Loader;

enum class PackageItemType { Image, MovieClip, Component };
enum class ResourceType { Texture };

struct PackageItem {
    Package* owner = nullptr;
    PackageItemType type = PackageItemType::Component;
    std::string name;
    // Images.
    std::string atlas;
    Rect rect;
    bool hasScale9 = false;
    Rect scale9;
    // Movie clips.
    float interval = 0.1f;
    float repeatDelay = 0;
    bool swing = false;
    struct Frame {
        std::string image;
        float delay = 0;
    };
    std::vector<Frame> frames;
    // Components.
    const Json* desc = nullptr;
    std::string extension;

    std::string url() const;
    // The image's region of its atlas; null until the atlas has loaded (or when it failed).
    UiTexturePtr texture() const;
    mutable UiTexturePtr cachedTexture;
};

struct BuildContext {
    Package* pkg = nullptr;
    std::string item;  // the component being built
    std::string child; // the child being built, for errors
    int depth = 0;
    bool failed = false;
    void fail(const std::string& what);
};

class Package {
  public:
    using LoadDone = std::function<void(UiTexturePtr)>;
    using LoadFunc = std::function<void(const std::string& name, const std::string& extension,
                                        ResourceType type, LoadDone done)>;

    // Registers a package from its description. Each atlas is requested at once as
    // loadFunc(assetPrefix + "_" + atlas, ".png", Texture, done). Null (and an error naming the
    // file and the item) for a malformed description.
    static Package* addPackage(const std::string& bytes, const std::string& assetPrefix, LoadFunc loadFunc);
    static Package* getByName(const std::string& name);
    static void removePackage(const std::string& name);
    static void removeAllPackages();

    // "ui://pkg/Item", split at the first "/". Null when missing.
    static PackageItem* getItemByURL(const std::string& url);
    static NodePtr createObject(const std::string& pkg, const std::string& name);
    static NodePtr createObjectFromURL(const std::string& url);
    static std::string normalizeURL(const std::string& url);
    static UiTexturePtr getImageTexture(const std::string& url);

    const std::string& name() const { return name_; }
    const std::string& assetPrefix() const { return prefix_; }
    std::string file() const { return prefix_ + "_fui.bytes"; }
    PackageItem* getItem(const std::string& name);
    const std::map<std::string, std::unique_ptr<PackageItem>>& items() const { return items_; }
    NodePtr createObject(const std::string& name);
    NodePtr createObject(PackageItem& item);

    // Completes once every atlas has answered, null answers included.
    void loadAllAssets(std::function<void()> done);
    bool assetsLoaded() const { return pending_ == 0; }
    UiTexturePtr atlasTexture(const std::string& atlas) const;

    ~Package();

  private:
    Package() = default;
    bool parse(const std::string& bytes);
    void onAtlas(const std::string& atlas, UiTexturePtr tex);

    std::string name_, prefix_;
    Json desc_;
    std::map<std::string, std::unique_ptr<PackageItem>> items_;
    std::map<std::string, UiTexturePtr> atlases_;
    int pending_ = 0;
    std::vector<std::function<void()>> waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class Factory {
  public:
    using Creator = std::function<NodePtr()>;
    using LoaderCreator = std::function<std::shared_ptr<Loader>()>;

    // The class built whenever the component url is instantiated: in layouts, as list rows and
    // from code.
    static void registerClass(const std::string& url, Creator c);
    template <class T> static void registerClass(const std::string& url) {
        registerClass(url, [] { return std::make_shared<T>(); });
    }
    static void unregisterClass(const std::string& url);
    static void setLoaderClass(LoaderCreator c);
    template <class T> static void setLoaderClass() {
        setLoaderClass([] { return std::make_shared<T>(); });
    }
    static std::shared_ptr<Loader> newLoader();
    // A node of a child type ("graph", "image", "text", ...).
    static NodePtr newObject(const std::string& type);
    // A component for an item: the registered class, else the kind of its extension.
    static NodePtr newComponent(const PackageItem& item);
    static void clear();
};

} // namespace plat::ui
