// A timeline of tweens, intervals and callbacks played as one tween.
#pragma once

#include <vector>

#include "platform/tween/Tween.h"

namespace plat::tw {

class Sequence : public Tween {
  public:
    Sequence();

    // At the end of the timeline.
    Sequence& append(TweenPtr tween);
    // At the start of the last tween added.
    Sequence& join(TweenPtr tween);
    // At an absolute time.
    Sequence& insert(float atTime, TweenPtr tween);
    // The same for a tween just configured in a chain: seq.append(tw::move(...)->setEase(e)).
    Sequence& append(Tween& tween) { return append(tween.weak_from_this().lock()); }
    Sequence& join(Tween& tween) { return join(tween.weak_from_this().lock()); }
    Sequence& insert(float atTime, Tween& tween) { return insert(atTime, tween.weak_from_this().lock()); }
    // Moves the end of the timeline on.
    Sequence& appendInterval(float seconds);
    Sequence& appendCallback(Callback cb);
    Sequence& insertCallback(float atTime, Callback cb);

    // Every nested tween reads its start values again when the playhead next enters it.
    void recaptureStartValue() override;

    size_t size() const { return elements_.size(); }

  protected:
    struct Element {
        double start = 0;
        double span = 0; // 0 for callbacks
        TweenPtr tween;  // null for callbacks
        Callback callback;
    };

    void advanceTo(Place from, Place to, bool inclusive, bool callbacks) override;
    void retreatTo(int64_t loop, double fromPos, double toPos, bool callbacks) override;
    void rewindState() override;
    void release() override;

    bool accepts(const TweenPtr& tween, const char* op) const;
    void add(Element e);
    double localTime(int64_t loop, double pos) const;
    // Plays one loop's part of the timeline between local times a and b.
    void segment(double a, double b, bool inclusive, bool callbacks);
    void moveForward(double a, double b, bool inclusive, bool callbacks);
    void moveBackward(double a, double b);

    std::vector<Element> elements_; // sorted by start, insertion order among equals
    std::vector<double> points_;    // scratch
    double lastTweenStart_ = 0;
};

} // namespace plat::tw
