// The runtime's statics: everything that lives for the process registers how to clear itself, and
// one engine reset hook clears it all, so that the next engine starts with a fresh runtime.
#pragma once

#include <functional>

namespace KVSDK {

class KVRuntime {
  public:
    // Runs `clear` at every engine reset (and on resetStatics), after the ones added before it.
    static void onReset(std::function<void()> clear);
    // Clears every runtime static now.
    static void resetStatics();
};

} // namespace KVSDK
