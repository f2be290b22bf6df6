// The desktop build's Java-side channel as an engine service: installed as the current
// JavaChannel while the engine lives, advanced with unscaled time at the Timers phase.
// The engine's messaging connects itself as the delivery sink.
#pragma once

#include <memory>

#include "platform/core/Engine.h"
#include "platform/net/JavaChannel.h"

namespace plat {

class JavaChannelService : public Service {
  public:
    explicit JavaChannelService(Engine& engine);
    ~JavaChannelService() override;

    DesktopJavaChannel& channel() { return *channel_; }

  private:
    Engine& engine_;
    std::shared_ptr<DesktopJavaChannel> channel_;
};

} // namespace plat
