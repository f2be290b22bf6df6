// The bases of the runtime's modules and the class registry the manager loads them from. A module
// is made by its registry factory, which constructs it and then runs the base start (the class
// name logged, then InitModule), since a base constructor cannot reach the derived hooks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace KVSDK {

class KVModuleBase;

// An ad network base class as a module names it: its name and how to make one.
struct KVAdvBaseType {
    std::string name;
    std::function<std::shared_ptr<KVModuleBase>()> create;
};

class KVModuleBase : public std::enable_shared_from_this<KVModuleBase> {
  public:
    static constexpr const char* TAG = "KVModuleBase";
    using Action = std::function<void()>;

    virtual ~KVModuleBase() = default;

    bool configSuccess() const { return configSuccess_; }
    // Ignored once true; true runs OnInitModule, then the queued actions, oldest first.
    void setConfigSuccess(bool value);
    // Runs action now when configured, else queues it.
    void OnInitWithAction(Action action);

    // The full class name ("KVSDK.Modules.<name>.<name>") and the short one.
    const std::string& className() const { return className_; }
    const std::string& shortClassName() const { return shortName_; }

    // The base start: logs the class name, then InitModule. Run once by the factory.
    void start(const std::string& fullName, const std::string& shortName);

  protected:
    virtual void InitModule() = 0;
    virtual void OnInitModule() = 0;

  private:
    bool configSuccess_ = false;
    std::vector<Action> initActionList;
    std::string className_;
    std::string shortName_;
};

class KVSdkModule : public KVModuleBase {
  public:
    static constexpr const char* TAG = "KVSdkModule";
    // The ad network base the module brings; none by default.
    virtual std::optional<KVAdvBaseType> getAdvMainType() { return std::nullopt; }

  protected:
    // Offers a storage module to the storage manager, then InitSDKModule.
    void InitModule() override;
    // Configured at once unless a module overrides it.
    virtual void InitSDKModule() { setConfigSuccess(true); }
};

// Classes the manager may load, by full name "KVSDK.Modules.<name>.<name>".
class KVModuleRegistry {
  public:
    struct Entry {
        bool isSdkModule = false;
        // Made and started; null for a class that is not a module.
        std::function<std::shared_ptr<KVModuleBase>()> create;
    };

    static std::string fullName(const std::string& name) { return "KVSDK.Modules." + name + "." + name; }

    template <class T> static void add(const std::string& name) {
        Entry e;
        e.isSdkModule = std::is_base_of_v<KVSdkModule, T>;
        if constexpr (std::is_base_of_v<KVSdkModule, T>) {
            std::string full = fullName(name);
            e.create = [full, name]() -> std::shared_ptr<KVModuleBase> {
                auto m = std::make_shared<T>();
                m->start(full, name);
                return m;
            };
        }
        rawTable()[fullName(name)] = std::move(e);
    }
    static const Entry* find(const std::string& fullClassName);
    static void remove(const std::string& name) { rawTable().erase(fullName(name)); }

  private:
    static std::map<std::string, Entry>& rawTable();
    // The table with the built-in modules registered.
    static std::map<std::string, Entry>& table();
};

} // namespace KVSDK
