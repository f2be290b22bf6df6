/*
 * Sends each callback through one guard that logs what it throws, so complete() gets through its
 * whole list.
 */
#include "platform/time/AsyncOp.h"

#include <exception>
#include <utility>

#include "platform/sys/Log.h"

namespace plat {

namespace {

void runCallback(const AsyncOp::Callback& cb, AsyncOp& op) {
    try {
        cb(op);
    } catch (const std::exception& e) {
        logException("async completion", e);
    } catch (...) {
        logException("async completion", std::current_exception());
    }
}

} // namespace

void AsyncOp::onCompleted(Callback cb) {
    if (!cb) return;
    if (done_)
        runCallback(cb, *this);
    else
        callbacks_.push_back(std::move(cb));
}

void AsyncOp::complete() {
    if (done_) return;
    done_ = true;
    progress_ = 1.0f;
    // The list is moved out before the loop, and done_ is already set, so a callback added
    // meanwhile runs at once.
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& cb : callbacks)
        runCallback(cb, *this);
}

} // namespace plat
