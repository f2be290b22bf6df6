/*
 * Holds the installed channel and a desktop channel that passes bridge calls to a responder.
 * setReceiver stores where answers go, and receiveFromOstrel hands a text to the responder, which
 * answers through reply(). Answers wait in a queue ordered by due time until tick() gives them to
 * the delivery sink. The clock moves only in tick(), so without ticks nothing is delivered.
 */
#include "platform/net/JavaChannel.h"

#include <algorithm>
#include <exception>

#include "platform/sys/Log.h"

namespace plat {

namespace {
std::shared_ptr<JavaChannel>& installed() {
    static std::shared_ptr<JavaChannel> c;
    return c;
}
} // namespace

void JavaChannel::install(std::shared_ptr<JavaChannel> channel) {
    installed() = std::move(channel);
}
JavaChannel* JavaChannel::current() {
    // Null until a channel is installed. The plain pointer does not keep the channel alive across
    // a later install().
    return installed().get();
}

DesktopJavaChannel::DesktopJavaChannel() = default;
DesktopJavaChannel::~DesktopJavaChannel() = default;

void DesktopJavaChannel::setResponder(std::shared_ptr<JavaResponder> responder) {
    responder_ = std::move(responder);
    if (responder_) responder_->onAttached(*this);
}

JavaClassPtr DesktopJavaChannel::attach(const std::string& className) {
    if (className != kBridgeClass) {
        Log::warn("DesktopJavaChannel: no Java class " + className);
        return nullptr;
    }
    return std::make_shared<JavaClass>(JavaClass{className});
}

bool DesktopJavaChannel::callStatic(const JavaClassPtr& cls, const std::string& method,
                                    const std::vector<std::string>& args) {
    if (!cls || cls->name != kBridgeClass) {
        Log::warn("DesktopJavaChannel: call " + method + " on a class that is not attached");
        return false;
    }
    if (method == "setReceiver") {
        if (args.size() != 2) {
            Log::warn("DesktopJavaChannel: setReceiver takes (object, method)");
            return false;
        }
        receiverObject_ = args[0];
        receiverMethod_ = args[1];
        // A responder set after this call is not told the receiver; only the stored names remain.
        if (responder_) responder_->onSetReceiver(receiverObject_, receiverMethod_);
        return true;
    }
    if (method == "receiveFromOstrel") {
        if (args.size() != 1) {
            Log::warn("DesktopJavaChannel: receiveFromOstrel takes (text)");
            return false;
        }
        if (!responder_) {
            Log::warn("DesktopJavaChannel: no responder; dropped " + args[0]);
            // The result says whether the class, method and argument count were accepted, so a
            // dropped text still returns true, as does a responder that throws a std::exception.
            return true;
        }
        try {
            responder_->receive(args[0], *this);
        } catch (const std::exception& e) {
            Log::error(std::string("DesktopJavaChannel: responder threw: ") + e.what());
        }
        return true;
    }
    Log::warn("DesktopJavaChannel: no static method " + method + " on " + cls->name);
    return false;
}

void DesktopJavaChannel::reply(const std::string& text, double delaySeconds) {
    Pending p;
    // With the clock at 1.0, a negative delay and the standard default give 1.05; a delay of 0 is
    // due at once but still waits for the tick rule.
    p.due = now_ + (delaySeconds < 0 ? defaultDelay_ : delaySeconds);
    p.tickStamp = ticks_;
    p.seq = seq_++;
    p.text = text;
    // Keep the queue ordered by due time, then by posting order.
    auto at = std::upper_bound(queue_.begin(), queue_.end(), p, [](const Pending& a, const Pending& b) {
        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    queue_.insert(at, std::move(p));
}

void DesktopJavaChannel::tick(double unscaledDt) {
    ++ticks_;
    now_ += unscaledDt;
    // Runs after the tick count has risen, so an answer posted here carries the current tick and
    // waits two more.
    if (responder_) responder_->tick(unscaledDt);
    // Answers posted by the delivery below wait for the next tick.
    // The scratch list is kept between ticks so a quiet tick allocates nothing.
    std::vector<Pending> due;
    due.swap(dueScratch_);
    due.clear();
    // An answer posted at tick 4 can leave at tick 6, if its time has come. Only the front is
    // tested, so an early answer still held by the tick rule also holds those behind it, which
    // keeps the order.
    while (!queue_.empty() && queue_.front().due <= now_ && ticks_ - queue_.front().tickStamp >= 2) {
        due.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    // The due answers have already left the queue, so the sink may cause new replies without
    // disturbing this loop.
    for (Pending& p : due) {
        if (receiverMethod_.empty()) {
            Log::warn("DesktopJavaChannel: answer before setReceiver dropped: " + p.text);
            continue;
        }
        if (!sink_) {
            Log::warn("DesktopJavaChannel: no delivery sink; dropped " + p.text);
            continue;
        }
        try {
            sink_(receiverObject_, receiverMethod_, p.text);
        } catch (const std::exception& e) {
            Log::error(std::string("DesktopJavaChannel: delivery threw: ") + e.what());
        }
    }
    due.clear();
    // clear() keeps the capacity, and the swap hands that buffer back for the next tick.
    if (dueScratch_.capacity() < due.capacity()) dueScratch_.swap(due);
}

} // namespace plat
