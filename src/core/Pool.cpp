#include "core/Pool.h"

namespace {
Pool*& instSlot() {
    static Pool* inst = nullptr;
    return inst;
}
} // namespace

Pool& Pool::Inst() {
    Pool*& p = instSlot();
    if (!p) p = new Pool();
    return *p;
}

void Pool::resetInst() {
    Pool*& p = instSlot();
    delete p;
    p = nullptr;
}
