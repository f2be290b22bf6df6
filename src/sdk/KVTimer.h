// The runtime's timers are the core timers under the runtime's name: the same unscaled service,
// caller lapse, "Timer已失效" and starters.
#pragma once

#include "core/Timer.h"

namespace KVSDK {

using KVTimer = ::Timer;

} // namespace KVSDK
