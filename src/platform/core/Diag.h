// The dispatch-point guard of the engine: hooks, routines and callbacks run through it.
#pragma once

#include <exception>
#include <string_view>

#include "platform/sys/Log.h"

namespace plat::diag {

// Runs fn, containing and logging anything it throws.
template <class F> bool guarded(std::string_view where, F&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        logException(where, e);
    } catch (...) {
        logException(where, std::current_exception());
    }
    return false;
}

} // namespace plat::diag
