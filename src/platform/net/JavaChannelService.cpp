/*
 * Ties the channel's global installation and its timed ticks to this object's lifetime: the hook
 * is registered under `this`, the key the destructor removes it by.
 */
#include "platform/net/JavaChannelService.h"

namespace plat {

JavaChannelService::JavaChannelService(Engine& engine)
    : engine_(engine), channel_(std::make_shared<DesktopJavaChannel>()) {
    JavaChannel::install(channel_);
    engine_.addPhaseHook(
        Phase::Timers, [this] { channel_->tick(static_cast<double>(engine_.time().unscaledDeltaTime())); },
        -10, this);
}

JavaChannelService::~JavaChannelService() {
    engine_.removePhaseHooks(this);
    // A channel installed by someone else since then stays in place.
    if (JavaChannel::current() == channel_.get()) JavaChannel::install(nullptr);
}

} // namespace plat
