// The messaging channel to the Java side of the Android build: static calls on a Java class,
// answers delivered later as engine messages to a named receiver object and method.
// The desktop build has no Java side: DesktopJavaChannel hosts the one bridge class and hands
// every text to a JavaResponder that answers in its place.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// An attached Java class; releasing the last reference detaches it.
struct JavaClass {
    std::string name;
};
using JavaClassPtr = std::shared_ptr<JavaClass>;

class JavaChannel {
  public:
    virtual ~JavaChannel() = default;
    // Null when the class does not exist.
    virtual JavaClassPtr attach(const std::string& className) = 0;
    // False when the class or method is unknown.
    virtual bool callStatic(const JavaClassPtr& cls, const std::string& method,
                            const std::vector<std::string>& args) = 0;

    // The channel the game talks through (the build installs one).
    static void install(std::shared_ptr<JavaChannel> channel);
    static JavaChannel* current();
};

// Where a responder posts its answers.
class JavaReplyPort {
  public:
    virtual ~JavaReplyPort() = default;
    // Delivered after delaySeconds of unscaled time (negative: the channel's default delay),
    // in posting order among equal due times.
    virtual void reply(const std::string& text, double delaySeconds = -1) = 0;
};

// Stands in for the Java side: receives every text sent with "receiveFromOstrel".
class JavaResponder {
  public:
    virtual ~JavaResponder() = default;
    virtual void onAttached(JavaReplyPort& /*port*/) {} // may keep the port to push later
    virtual void onSetReceiver(const std::string& /*object*/, const std::string& /*method*/) {}
    virtual void receive(const std::string& text, JavaReplyPort& port) = 0;
    virtual void tick(double /*unscaledDt*/) {}
};

class DesktopJavaChannel : public JavaChannel, private JavaReplyPort {
  public:
    static constexpr const char* kBridgeClass = "com.kestrovan.common.KVOstrelBridge";
    static constexpr double kDefaultReplyDelay = 0.05;

    using DeliverySink =
        std::function<void(const std::string& object, const std::string& method, const std::string& text)>;

    DesktopJavaChannel();
    ~DesktopJavaChannel() override;

    void setResponder(std::shared_ptr<JavaResponder> responder);
    JavaResponder* responder() const { return responder_.get(); }
    // Receives each answer (the engine connects its messaging here).
    void setDeliverySink(DeliverySink sink) { sink_ = std::move(sink); }
    void setDefaultDelay(double seconds) { defaultDelay_ = seconds; }

    JavaClassPtr attach(const std::string& className) override;
    bool callStatic(const JavaClassPtr& cls, const std::string& method,
                    const std::vector<std::string>& args) override;

    // Advances unscaled time and delivers the answers that are due. An answer is delivered at the
    // earliest by the second tick after it was posted, so never in the frame of the call.
    void tick(double unscaledDt);

    const std::string& receiverObject() const { return receiverObject_; }
    const std::string& receiverMethod() const { return receiverMethod_; }
    std::size_t pendingReplies() const { return queue_.size(); }

  private:
    void reply(const std::string& text, double delaySeconds = -1) override;

    struct Pending {
        double due = 0;
        std::uint64_t tickStamp = 0;
        std::uint64_t seq = 0;
        std::string text;
    };
    std::shared_ptr<JavaResponder> responder_;
    DeliverySink sink_;
    std::deque<Pending> queue_;
    std::vector<Pending> dueScratch_;
    std::string receiverObject_;
    std::string receiverMethod_;
    double now_ = 0;
    double defaultDelay_ = kDefaultReplyDelay;
    std::uint64_t ticks_ = 0;
    std::uint64_t seq_ = 0;
};

} // namespace plat
