/*
 * Creates the shared Pool on first use; a reset deletes it with its stored objects, so references
 * from Inst() must not be kept across one.
 */
#include "core/Pool.h"

#include "platform/core/Engine.h"

namespace {
Pool*& instSlot() {
    static Pool* inst = nullptr;
    return inst;
}
} // namespace

Pool& Pool::Inst() {
    Pool*& p = instSlot();
    if (!p) {
        // The static runs its initialiser once, so a Pool made after a reset adds no second hook.
        static const bool hooked = [] {
            plat::Engine::addResetHook([] { Pool::resetInst(); });
            return true;
        }();
        (void)hooked;
        p = new Pool();
    }
    return *p;
}

void Pool::resetInst() {
    Pool*& p = instSlot();
    delete p;
    p = nullptr;
}
