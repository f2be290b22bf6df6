// Engine scenes: a ".scene" file is a template whose root names the scene and whose children become
// the scene's root objects. Loading is single mode: at the async phase of a later frame the
// non-persistent roots are destroyed and the new ones instantiated. While activation is held the
// operation's progress stays at exactly 0.9.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/scene/Template.h"
#include "platform/time/AsyncOp.h"

namespace plat {

class SceneLoadOp : public AsyncOp {
  public:
    const std::string& key() const { return key_; }
    bool allowSceneActivation = true;
    bool failed() const { return failed_; }

  private:
    friend class SceneManager;
    std::string key_;
    std::shared_ptr<const Template> tpl_;
    bool fetched_ = false;
    bool failed_ = false;
};

class SceneManager : public Service {
  public:
    // Fetches a template by asset key and calls back (null on failure) in a later frame.
    using TemplateSource = std::function<void(const std::string& key,
                                              std::function<void(std::shared_ptr<const Template>)> done)>;

    explicit SceneManager(Engine& engine);
    ~SceneManager() override;
    static SceneManager& get();

    std::shared_ptr<SceneLoadOp> loadAsync(const std::string& key, bool allowActivation = true,
                                           std::function<void(SceneLoadOp&)> onDone = {});
    // Where templates come from; by default loose files under the assets root.
    void setTemplateSource(TemplateSource source) { source_ = std::move(source); }
    // Assets and nested templates the scene's components reference.
    void setTemplateEnv(const TemplateEnv* env) { env_ = env; }
    const std::string& activeSceneName() const;

  private:
    void onAsync();
    void activate(SceneLoadOp& op);

    Engine& engine_;
    TemplateSource source_;
    const TemplateEnv* env_ = nullptr;
    std::deque<std::shared_ptr<SceneLoadOp>> ops_;
};

} // namespace plat
