/*
 * Turns keyboard, mouse, finger and focus events into per-frame state, and replays scripted events
 * through the same entry points. A frame starts with beginFrame, which clears the previous edges,
 * and the events follow. Touches from every source go through applyTouch, which adds, moves and
 * ends them, picks the primary pointer and logs the event. Device fingers are first mapped to
 * small ids, and touch 0 shares the mouse's path. A script is parsed whole; apply then feeds due
 * steps to an Input and keeps its place between calls.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace plat {

// --- state --------------------------------------------------------------------------------

bool Input::flag(Key k, uint8_t f) const {
    auto c = static_cast<int32_t>(k);
    // Key::None and codes outside the table read as not set.
    return c > 0 && c < kKeyCount && (keys_[c] & f) != 0;
}

void Input::beginFrame() {
    // Only the held bit outlives a frame; the down and up edges last until the next call.
    for (uint8_t& k : keys_) k &= kHeld;
    anyDown_ = false;
    // Finished touches stay in the list for the rest of the frame they end in, so readers can
    // still see the Ended or Canceled phase.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta = {};
    }
    events_.clear();
    pointerDown_ = pointerUp_ = false;
    focusChange_.reset();
}

void Input::keyEvent(Key k, bool down) {
    auto c = static_cast<int32_t>(k);
    if (c <= 0 || c >= kKeyCount) return;
    uint8_t& s = keys_[c];
    if (down) {
        if (s & kHeld) return;  // auto-repeat
        s |= kDown | kHeld;
        anyDown_ = true;
    } else if (s & kHeld) {
        // Down and up in one frame leaves it pressed and released, not held.
        s = static_cast<uint8_t>((s & ~kHeld) | kUp);
    }
}

// Finds live touches only, unlike touch(), which also returns one that ended this frame.
Touch* Input::findTouch(int32_t id) {
    for (Touch& t : touches_)
        if (t.id == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

const Touch* Input::touch(int32_t id) const {
    for (const Touch& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

void Input::applyTouch(int32_t id, TouchPhase phase, Vec2 pos) {
    Touch* t = findTouch(id);
    switch (phase) {
    case TouchPhase::Began: {
        if (t) return;  // already down
        // A touch with this id that ended earlier in the frame is replaced, keeping ids unique in
        // touches_; events_ still holds both happenings.
        std::erase_if(touches_, [id](const Touch& o) { return o.id == id; });
        bool otherFinger = std::any_of(touches_.begin(), touches_.end(), [](const Touch& o) {
            return o.id >= 1 && o.phase != TouchPhase::Ended && o.phase != TouchPhase::Canceled;
        });
        Touch n{id, pos, {}, TouchPhase::Began};
        touches_.insert(std::upper_bound(touches_.begin(), touches_.end(), n,
                                         [](const Touch& a, const Touch& b) { return a.id < b.id; }),
                        n);
        // Touch 0 can become primary whenever nobody is, a finger only if no other finger is down.
        // With fingers 1 and 2 down, lifting 1 leaves no primary, and a new finger does not take
        // over while 2 stays down.
        if (primaryId_ < 0 && (id == 0 || !otherFinger)) primaryId_ = id;
        if (primaryId_ == id) {
            pointerDown_ = pointerHeld_ = true;
            pointerPos_ = pos;
        }
        break;
    }
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        if (!t) return;
        // Adds up over several moves in one frame: from x 10 to 14 and then 20 gives a delta of
        // 10.
        t->delta += pos - t->position;
        t->position = pos;
        // A touch that began this frame keeps Began so that its start stays visible, though the
        // logged event says Moved.
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        if (primaryId_ == id) pointerPos_ = pos;
        phase = TouchPhase::Moved;
        break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
        if (!t) return;
        t->delta += pos - t->position;
        t->position = pos;
        t->phase = phase;
        if (primaryId_ == id) {
            pointerUp_ = true;
            pointerHeld_ = false;
            pointerPos_ = pos;
            // No remaining touch is promoted; the next suitable Began picks a new primary.
            primaryId_ = -1;
        }
        break;
    }
    events_.push_back({id, phase, pos});
}

void Input::mouseButton(bool down, Vec2 windowPx) {
    mousePos_ = toScreen(windowPx);
    // A repeated button state still updates mousePos_ but creates no touch event.
    if (down == mousePressed_) return;
    mousePressed_ = down;
    applyTouch(0, down ? TouchPhase::Began : TouchPhase::Ended, mousePos_);
}

void Input::mouseMove(Vec2 windowPx) {
    mousePos_ = toScreen(windowPx);
    if (mousePressed_) {
        applyTouch(0, TouchPhase::Moved, mousePos_);
    } else if (primaryId_ < 0) {
        pointerPos_ = mousePos_;  // hovering
    }
}

void Input::fingerEvent(int64_t fingerId, TouchPhase phase, Vec2 windowPx) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.first == fingerId; });
    if (phase == TouchPhase::Began) {
        if (it != fingers_.end()) return;
        // Lowest id >= 1 that no finger holds and no touch of this frame still shows.
        int32_t id = 1;
        // Reusing an id that touches_ still shows would make applyTouch erase the ended touch
        // before the frame's readers saw it.
        auto taken = [&](int32_t c) {
            return std::any_of(fingers_.begin(), fingers_.end(), [c](const auto& f) { return f.second == c; }) ||
                   std::any_of(touches_.begin(), touches_.end(), [c](const Touch& t) { return t.id == c; });
        };
        while (taken(id)) ++id;
        fingers_.emplace_back(fingerId, id);
        applyTouch(id, phase, toScreen(windowPx));
        return;
    }
    if (it == fingers_.end()) return;
    // The id is copied out because erasing the finger below invalidates the iterator.
    int32_t id = it->second;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) fingers_.erase(it);
    applyTouch(id, phase, toScreen(windowPx));
}

void Input::touchEvent(int32_t touchId, TouchPhase phase, Vec2 windowPx) {
    if (touchId == 0) {
        // Going through the mouse functions keeps mousePressed_ in step with touch 0, so a
        // scripted move before a press only hovers.
        if (phase == TouchPhase::Began) mouseButton(true, windowPx);
        else if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) mouseMove(windowPx);
        else mouseButton(false, windowPx);
        return;
    }
    applyTouch(touchId, phase, toScreen(windowPx));
}

void Input::releaseAll() {
    for (int32_t c = 1; c < kKeyCount; ++c)
        if (keys_[c] & kHeld) keyEvent(static_cast<Key>(c), false);
    std::vector<int32_t> ids;
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) ids.push_back(t.id);
    // Each live touch ends where it already is, so its delta does not grow, and it leaves the same
    // release edges and events as a normal lift.
    for (int32_t id : ids) applyTouch(id, TouchPhase::Ended, findTouch(id)->position);
    // A finger still on the device is now unknown, so its later moves are ignored until it begins
    // again.
    fingers_.clear();
    mousePressed_ = false;
}

void Input::focusEvent(bool focused) {
    if (!focused) releaseAll();
    // Repeating the current state reports no change. Focus lost and regained within one frame
    // leaves true, the last change.
    if (focused != focused_) focusChange_ = focused;
    focused_ = focused;
}

std::string Input::stateText() const {
    std::string s = "keys";
    for (int32_t c = 1; c < kKeyCount; ++c)
        if (keys_[c]) s += ::fmt::format(" {}:{}", c, keys_[c]);
    s += " touches";
    for (const Touch& t : touches_)
        s += ::fmt::format(" {}:{}:{},{}:{},{}", t.id, static_cast<int>(t.phase), t.position.x, t.position.y, t.delta.x,
                           t.delta.y);
    s += ::fmt::format(" pointer {} {}{}{} {},{} focus {}", primaryId_, pointerDown_, pointerHeld_, pointerUp_,
                       pointerPos_.x, pointerPos_.y, focused_);
    return s;
}

// --- scripts ------------------------------------------------------------------------------

std::optional<InputScript> InputScript::parse(std::string_view text, std::string* error) {
    InputScript sc;
    std::istringstream in{std::string(text)};
    std::string line;
    int64_t lineNo = 0, lastFrame = -1;
    auto fail = [&](const std::string& msg) -> std::optional<InputScript> {
        if (error) *error = ::fmt::format("line {}: {}", lineNo, msg);
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        size_t p = line.find_first_not_of(" \t\r");
        if (p == std::string::npos || line[p] == '#') continue;
        // With exceptions turned off, malformed JSON comes back as a discarded value, which the
        // next check reports with its line number.
        auto j = nlohmann::ordered_json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        Step st;
        // When both are given, "frame" wins and "time" is ignored. A step with only "time" keeps
        // frame at -1, which is how apply tells them apart.
        if (j.contains("frame")) {
            if (!j["frame"].is_number_integer() || j["frame"].get<int64_t>() < 0) return fail("bad \"frame\"");
            st.frame = j["frame"].get<int64_t>();
            // Equal frames are allowed, so several steps can share a frame; steps with "time" take
            // no part in this comparison.
            if (st.frame < lastFrame) return fail("frames out of order");
            lastFrame = st.frame;
        } else if (j.contains("time")) {
            if (!j["time"].is_number() || j["time"].get<double>() < 0) return fail("bad \"time\"");
            st.time = j["time"].get<double>();
        } else {
            return fail("\"frame\" or \"time\" missing");
        }
        if (j.contains("key")) {
            if (!j["key"].is_number_integer() || j["key"].get<int64_t>() <= 0 || j["key"].get<int64_t>() >= kKeyCount)
                return fail("bad \"key\"");
            if (!j.contains("down") || !j["down"].is_boolean()) return fail("\"down\" missing");
            st.kind = Step::Kind::Key;
            st.code = j["key"].get<int32_t>();
            st.flag = j["down"].get<bool>();
        } else if (j.contains("touch")) {
            if (!j["touch"].is_number_integer() || j["touch"].get<int64_t>() < 0) return fail("bad \"touch\"");
            st.kind = Step::Kind::Touch;
            st.code = j["touch"].get<int32_t>();
            std::string ph = j.value("phase", "");
            if (ph == "began") st.phase = TouchPhase::Began;
            else if (ph == "moved") st.phase = TouchPhase::Moved;
            else if (ph == "ended") st.phase = TouchPhase::Ended;
            else if (ph == "canceled") st.phase = TouchPhase::Canceled;
            else return fail("bad \"phase\"");
            if (!j.contains("x") || !j["x"].is_number() || !j.contains("y") || !j["y"].is_number())
                return fail("\"x\" and \"y\" required");
            st.pos = {j["x"].get<float>(), j["y"].get<float>()};
        } else if (j.contains("focus")) {
            if (!j["focus"].is_boolean()) return fail("bad \"focus\"");
            st.kind = Step::Kind::Focus;
            st.flag = j["focus"].get<bool>();
        } else {
            return fail("no \"key\", \"touch\" or \"focus\"");
        }
        sc.steps_.push_back(st);
    }
    return sc;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string* error) {
    std::ifstream f(path);
    if (!f) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    std::string err;
    auto s = parse(ss.str(), &err);
    // Puts the path before parse's message, giving "path: line N: ...".
    if (!s && error) *error = path + ": " + err;
    return s;
}

void InputScript::apply(Input& in, int64_t frame, double time) {
    while (next_ < steps_.size()) {
        const Step& st = steps_[next_];
        // Overdue steps count as due, so skipped frames lose nothing: with steps at frames 3, 3
        // and 5, a call for frame 4 applies both threes.
        bool due = st.frame >= 0 ? st.frame <= frame : st.time <= time;
        // Stops at the first step not yet due, so file order holds even if a later step's moment
        // has come.
        if (!due) break;
        switch (st.kind) {
        case Step::Kind::Key: in.keyEvent(static_cast<Key>(st.code), st.flag); break;
        case Step::Kind::Touch: in.touchEvent(st.code, st.phase, st.pos); break;
        case Step::Kind::Focus: in.focusEvent(st.flag); break;
        }
        ++next_;
    }
}

} // namespace plat
