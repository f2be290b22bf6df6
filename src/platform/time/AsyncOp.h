// Base of every asynchronous operation (asset and scene loads, HTTP requests): done flag,
// progress and completion callbacks. Owners complete their operations at the Async phase in request order;
// routines can co_await them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace plat {

class AsyncOp {
  public:
    using Callback = std::function<void(AsyncOp&)>;

    AsyncOp() = default;
    AsyncOp(const AsyncOp&) = delete;
    AsyncOp& operator=(const AsyncOp&) = delete;
    virtual ~AsyncOp() = default;

    bool isDone() const { return done_; }
    float progress() const { return progress_; }

    // Called once on completion, in the order added. Added after completion: called at once.
    void onCompleted(Callback cb);

  protected:
    void setProgress(float p) { progress_ = p; }
    // Marks the operation done (progress 1) and runs the callbacks; a throwing callback is
    // logged and the others still run. A second call does nothing.
    void complete();

  private:
    bool done_ = false;
    float progress_ = 0.0f;
    std::vector<Callback> callbacks_;
};

// A plain operation completed by whoever holds it (tests, simple waits).
class AsyncOpSource : public AsyncOp {
  public:
    using AsyncOp::complete;
    using AsyncOp::setProgress;
};

using AsyncOpPtr = std::shared_ptr<AsyncOp>;

} // namespace plat
