// Asynchronous asset loads. A load never completes inside the call that starts it: it is
// completed by AssetQueue::poll() (the engine's async phase) of a later frame, in request order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetDecoders.h"
#include "platform/assets/AssetKind.h"
#include "platform/time/AsyncOp.h"

namespace plat {

// An asset load; routines can co_await it (it is an AsyncOp).
class AssetRequest : public AsyncOp {
  public:
    using Callback = std::function<void(AssetRequest&)>;

    AssetRequest(std::string key, AssetKind kind) : key_(std::move(key)), kind_(kind) {}

    const std::string& key() const { return key_; }
    AssetKind kind() const { return kind_; }

    // Null until done, and null for a failed load.
    AssetHandle asset() const { return asset_; }
    template <class T> std::shared_ptr<T> get() const { return asset_.get<T>(); }

    // Runs when the load completes (at once when it already has).
    void onCompleted(Callback cb);

    // Used by the queue: stores the result, marks the request done and runs its callbacks.
    void complete(AssetHandle asset);

  private:
    std::string key_;
    AssetKind kind_;
    AssetHandle asset_;
};

using AssetRequestPtr = std::shared_ptr<AssetRequest>;

// The shared queue of pending loads, polled once per frame at the async phase.
class AssetQueue {
  public:
    // Produces the result when the request completes; runs on the main thread inside poll().
    using Work = std::function<AssetHandle()>;

    static AssetRequestPtr enqueue(std::string key, AssetKind kind, Work work);
    static void enqueue(const AssetRequestPtr& request, Work work);

    // Completes, in request order, every load that is due. A load is due at the earliest at the
    // second poll after it was made, so it never completes in the frame of its request.
    static void poll();

    // Extra polls a load waits beyond the minimum (tests use it to stretch loads).
    static void setExtraFrames(int frames);
    static std::size_t pending();
    static void reset(); // drops pending loads without completing them (tests)
};

} // namespace plat
