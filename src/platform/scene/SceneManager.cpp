/*
 * Queues scene loads and activates them in request order. loadAsync asks the template source for
 * the scene, and the source's callback fills in the operation. The async phase hook takes fetched
 * operations off the front of the queue, builds their scenes and completes them. The callback
 * holds only a weak pointer, so the queue keeps a pending operation alive even if the caller drops
 * it.
 */
#include "platform/scene/SceneManager.h"

#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"

namespace plat {

namespace {
// "Assets/Game/x.scene" -> <assets root>/Game/x.scene
std::filesystem::path loosePath(const std::filesystem::path& root, const std::string& key) {
    // Searching from position 0 can match only at the start, so this is a prefix test; 7 is the
    // length of "Assets/".
    std::string rel = key.rfind("Assets/", 0) == 0 ? key.substr(7) : key;
    return root / FileSys::fromUtf8(rel);
}
} // namespace

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    // Registered with this as the owner, so the destructor can remove the hook that captures it.
    engine_.addPhaseHook(
        Phase::Async, [this] { onAsync(); }, 50, this);
    source_ = [this](const std::string& key, std::function<void(std::shared_ptr<const Template>)> done) {
        // Read now, hand over in a later frame like any asset load.
        std::shared_ptr<const Template> tpl;
        if (auto text = FileSys::readAllText(loosePath(engine_.assetsRoot(), key))) {
            std::string err;
            tpl = Template::parse(*text, key, &err);
            if (!tpl) Log::error("{}", err);
        }
        // Posted for a null template too, so a failed read still marks its operation fetched and
        // does not block the queue.
        engine_.mainThread().post([done, tpl] { done(tpl); });
    };
}

SceneManager::~SceneManager() {
    engine_.removePhaseHooks(this);
}

SceneManager& SceneManager::get() {
    return Engine::get().service<SceneManager>();
}

const std::string& SceneManager::activeSceneName() const {
    return engine_.world().activeScene().name();
}

std::shared_ptr<SceneLoadOp> SceneManager::loadAsync(const std::string& key, bool allowActivation,
                                                     std::function<void(SceneLoadOp&)> onDone) {
    auto op = std::make_shared<SceneLoadOp>();
    op->key_ = key;
    op->allowSceneActivation = allowActivation;
    if (onDone) op->onCompleted([onDone](AsyncOp& o) { onDone(static_cast<SceneLoadOp&>(o)); });
    std::weak_ptr<SceneLoadOp> weak = op;
    ops_.push_back(op);
    source_(key, [weak, key](std::shared_ptr<const Template> tpl) {
        auto o = weak.lock();
        if (!o) return;
        o->fetched_ = true;
        o->tpl_ = std::move(tpl);
        if (!o->tpl_) {
            o->failed_ = true;
            Log::error("scene {} could not be loaded", key);
        }
    });
    return op;
}

void SceneManager::activate(SceneLoadOp& op) {
    const TplJson& root = op.tpl_->json()["root"];
    std::string name = root.value("name", op.key_);
    Scene& scene = engine_.world().beginSceneChange(name);
    if (auto ch = root.find("children"); ch != root.end() && ch->is_array()) {
        for (size_t i = 0; i < ch->size(); ++i) {
            // Each child is wrapped as a template of its own, because instantiate makes one root
            // object per template.
            TplJson one = {{"format", "tpl/1"}, {"root", (*ch)[i]}};
            auto tpl = Template::parse(one.dump(), op.tpl_->file());
            InstantiateOptions opt;
            opt.scene = &scene;
            opt.env = env_;
            if (tpl) instantiate(*tpl, opt);
        }
    }
}

void SceneManager::onAsync() {
    // In request order; a held scene keeps the ones behind it waiting.
    while (!ops_.empty()) {
        auto op = ops_.front();
        if (!op->fetched_) return;
        if (op->failed_) {
            ops_.pop_front();
            op->complete();
            continue;
        }
        op->setProgress(0.9f);
        if (!op->allowSceneActivation) return;
        // Popped before the callbacks run, so one that calls loadAsync finds this operation
        // already gone.
        ops_.pop_front();
        activate(*op);
        op->complete();
    }
}

} // namespace plat
