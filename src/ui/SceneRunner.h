// What the screen director needs of a scene: the scene classes derive from IScene and add
//   <task pointer> getTaskManager();   // null: nothing to load
// where the task offers setLoadingCallback(SuccessCallback, std::function<void(float)>) and loadAll().
#pragma once

#include <any>
#include <functional>

using SuccessCallback = std::function<void(bool)>;

class IScene {
  public:
    virtual ~IScene() = default;
    virtual void onEnter(std::any param) = 0;
    virtual void onExit() = 0;
    virtual void dispose() = 0;
};
