/*
 * Turns controller JSON text into an AnimatorController and plays it on a scene object. Parsing
 * resolves clip and state names to indexes and refuses the whole text on a bad entry, so the
 * playing code can index without checking again. Each Animator keeps its own parameter values,
 * current state and time beside the controller, which it reads but doesn't change. On update the
 * time moves first, then the transitions are tried, and then the resulting state's clip is sampled
 * and written to the objects its tracks name.
 */
#include "platform/effects/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/effects/Effects.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"

namespace plat {

namespace {

// Booleans count as 1 or 0, so a parameter default or an "active" key may be written as true
// instead of 1. With other kinds of value `out` keeps what it had.
bool readNum(const Json& j, float& out) {
    if (j.is_number()) {
        out = j.get<float>();
        return true;
    }
    if (j.is_boolean()) {
        out = j.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    return false;
}

// Fills the part of the key that `prop` uses: `v` for three numbers, `v.x` for a single one,
// `atlasSprite` for a sprite. False refuses the key, and with it the controller.
bool readKeyValue(const Json& j, AnimTrackProperty prop, AnimKey& k) {
    switch (prop) {
    case AnimTrackProperty::Position:
    case AnimTrackProperty::Scale:
        if (!j.is_array() || j.size() < 2) return false;
        // At most three elements are checked and read; further ones are ignored.
        for (size_t i = 0; i < j.size() && i < 3; ++i)
            if (!j[i].is_number()) return false;
        k.v = {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : 0.0f};
        // A missing z is 0 for a position but 1 for a scale: [2,3] becomes (2,3,1), which leaves
        // the depth unscaled.
        if (prop == AnimTrackProperty::Scale && j.size() == 2) k.v.z = 1;
        return true;
    case AnimTrackProperty::Rotation:
    case AnimTrackProperty::Alpha:
    case AnimTrackProperty::Active:
        return readNum(j, k.v.x);
    case AnimTrackProperty::Sprite:
        // Null is a valid sprite key: both sprite fields stay empty, and apply() takes that as
        // "show no sprite".
        if (j.is_null()) return true;
        if (!j.is_object() || !j.contains("atlas") || !j["atlas"].is_string() || !j.contains("sprite") ||
            !j["sprite"].is_string())
            return false;
        k.atlasSprite = {j["atlas"].get<std::string>(), j["sprite"].get<std::string>()};
        return true;
    }
    return false;
}

// The position in `names` is cast to the enum, so the list must keep the order of
// AnimTrackProperty, and its length must match the loop bound.
std::optional<AnimTrackProperty> propertyOf(std::string_view s) {
    static const char* names[] = {"position", "rotation", "scale", "sprite", "alpha", "active"};
    for (int i = 0; i < 6; ++i)
        if (s == names[i]) return static_cast<AnimTrackProperty>(i);
    return std::nullopt;
}

// As in propertyOf, the order of `names` must follow AnimParamType.
std::optional<AnimParamType> paramTypeOf(std::string_view s) {
    static const char* names[] = {"int", "float", "bool", "trigger"};
    for (int i = 0; i < 4; ++i)
        if (s == names[i]) return static_cast<AnimParamType>(i);
    return std::nullopt;
}

// Returns false whatever the arguments, so a parser can report and leave in one statement. `error`
// may be null when the caller doesn't want the reason.
bool fail(std::string* error, std::string msg) {
    if (error) *error = std::move(msg);
    return false;
}

// Expects `clip.name` to be set already, since the messages quote it. A clip without "length"
// keeps the default of 1 second, and one without "tracks" is valid and moves nothing.
bool parseClip(const Json& j, AnimClip& clip, std::string* error) {
    if (!j.is_object()) return fail(error, "clip " + clip.name + " is not an object");
    if (j.contains("length") && !readNum(j["length"], clip.length))
        return fail(error, "bad length in " + clip.name);
    if (!j.contains("tracks")) return true;
    if (!j["tracks"].is_array()) return fail(error, "tracks of " + clip.name + " are not a list");
    for (const Json& tj : j["tracks"]) {
        AnimTrack tr;
        // value() throws when `tj` is not an object or the member has another type;
        // AnimatorController::parse catches that and refuses the text.
        tr.path = tj.value("path", "");
        auto prop = propertyOf(tj.value("property", ""));
        if (!prop) return fail(error, "unknown track property in " + clip.name);
        tr.property = *prop;
        if (!tj.contains("keys") || !tj["keys"].is_array())
            return fail(error, "track without keys in " + clip.name);
        // Keys are stored in file order without sorting, and the samplers walk them as ascending
        // in `t`. An empty list is accepted here and skipped in apply().
        for (const Json& kj : tj["keys"]) {
            AnimKey k;
            if (!kj.is_object() || !kj.contains("t") || !readNum(kj["t"], k.t) || !kj.contains("v") ||
                !readKeyValue(kj["v"], tr.property, k))
                return fail(error, "bad key in " + clip.name);
            tr.keys.push_back(std::move(k));
        }
        clip.tracks.push_back(std::move(tr));
    }
    return true;
}

// The order of the sections matters: states look up clips, while the default and the transitions
// look up states, and conditions look up parameters. On failure `c` is left half filled, so the
// caller must drop it.
bool parseController(const Json& j, AnimatorController& c, std::string* error) {
    if (!j.is_object()) return fail(error, "not an object");
    if (j.contains("parameters")) {
        if (!j["parameters"].is_array()) return fail(error, "parameters are not a list");
        for (const Json& pj : j["parameters"]) {
            AnimParam p;
            p.name = pj.value("name", "");
            auto type = paramTypeOf(pj.value("type", "int"));
            if (p.name.empty() || !type) return fail(error, "bad parameter");
            p.type = *type;
            if (pj.contains("default") && !readNum(pj["default"], p.defaultValue))
                return fail(error, "bad default of " + p.name);
            c.parameters.push_back(std::move(p));
        }
    }
    if (j.contains("clips")) {
        if (!j["clips"].is_object()) return fail(error, "clips are not an object");
        for (auto it = j["clips"].begin(); it != j["clips"].end(); ++it) {
            AnimClip clip;
            clip.name = it.key();
            if (!parseClip(it.value(), clip, error)) return false;
            c.clips.push_back(std::move(clip));
        }
    }
    // At least one state is required, which makes the initial `defaultState` of 0 a valid index
    // when "default" is absent.
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
        return fail(error, "no states");
    for (const Json& sj : j["states"]) {
        AnimState s;
        s.name = sj.value("name", "");
        if (s.name.empty()) return fail(error, "state without a name");
        std::string clip = sj.value("clip", "");
        // A state may have no clip: `s.clip` stays -1 and entering the state leaves the objects as
        // they are. For a named clip, a remaining -1 means that no clip matched.
        if (!clip.empty()) {
            for (size_t i = 0; i < c.clips.size(); ++i)
                if (c.clips[i].name == clip) s.clip = static_cast<int32_t>(i);
            if (s.clip < 0) return fail(error, "unknown clip " + clip);
        }
        if (sj.contains("speed") && !readNum(sj["speed"], s.speed))
            return fail(error, "bad speed of " + s.name);
        s.loop = sj.value("loop", true);
        c.states.push_back(std::move(s));
    }
    if (j.contains("default")) {
        c.defaultState = c.stateIndex(j.value("default", ""));
        if (c.defaultState < 0) return fail(error, "unknown default state");
    }
    if (j.contains("transitions")) {
        if (!j["transitions"].is_array()) return fail(error, "transitions are not a list");
        for (const Json& tj : j["transitions"]) {
            AnimTransition t;
            std::string from = tj.value("from", "Any");
            // -1 stands for "Any" and is also what stateIndex gives for an unknown name, so the
            // check below looks at the text of `from` to tell them apart. A missing "from" counts
            // as "Any".
            t.from = from == "Any" ? -1 : c.stateIndex(from);
            t.to = c.stateIndex(tj.value("to", ""));
            if ((from != "Any" && t.from < 0) || t.to < 0)
                return fail(error, "transition with an unknown state");
            if (tj.contains("exitTime")) {
                float e = 0;
                if (!readNum(tj["exitTime"], e)) return fail(error, "bad exit time");
                t.exitTime = e;
            }
            if (tj.contains("conditions")) {
                if (!tj["conditions"].is_array()) return fail(error, "conditions are not a list");
                for (const Json& cj : tj["conditions"]) {
                    AnimCondition cond;
                    cond.param = cj.value("param", "");
                    cond.op = cj.value("op", "if");
                    if (cj.contains("value") && !readNum(cj["value"], cond.value))
                        return fail(error, "bad condition value");
                    bool known = false;
                    for (auto& p : c.parameters)
                        known = known || p.name == cond.param;
                    // conditionsHold() indexes the values with the parameter found by this name
                    // and has no check for a missing one, so an unknown name must be refused here.
                    if (!known) return fail(error, "condition on unknown parameter " + cond.param);
                    static const char* ops[] = {"equals", "notEquals", "greater", "less",
                                                "true",   "false",     "if"};
                    bool okOp = false;
                    for (const char* o : ops)
                        okOp = okOp || cond.op == o;
                    if (!okOp) return fail(error, "unknown condition op " + cond.op);
                    t.conditions.push_back(std::move(cond));
                }
            }
            // With neither a condition nor an exit time the transition would fire on the first
            // update in its source state.
            if (t.conditions.empty() && !t.exitTime)
                return fail(error, "transition without conditions or exit time");
            c.transitions.push_back(std::move(t));
        }
    }
    return true;
}

// Interpolates between the two keys around `t` and holds the first or last key outside their
// range. Keys of 0 at t=0 and 10 at t=0.5 give, at t=0.2, u=0.4 and the value 4. Two keys at the
// same time make a jump: the earlier one is reached at that moment, the later one starts the next
// stretch. `keys` must not be empty.
template <class V> V sampleLinear(const std::vector<AnimKey>& keys, float t, V (*get)(const AnimKey&)) {
    if (t <= keys.front().t) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t) {
            float span = keys[i].t - keys[i - 1].t;
            float u = span <= 0 ? 1.0f : (t - keys[i - 1].t) / span;
            return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * u;
        }
    return get(keys.back());
}

// Takes the last key whose time has come, without blending; before the first key it gives the
// first. Of keys with equal times the later one wins. `keys` must not be empty.
const AnimKey& sampleStep(const std::vector<AnimKey>& keys, float t) {
    const AnimKey* k = &keys.front();
    for (const AnimKey& x : keys)
        if (x.t <= t) k = &x;
    return *k;
}

} // namespace

// A linear search; with duplicate names the first state is found.
int32_t AnimatorController::stateIndex(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int32_t>(i);
    return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::parse(std::string_view text, std::string name,
                                                              std::string* error) {
    // Text over the default limits of tryParseJson (nesting 64, 1 MiB) is refused here too, with
    // the same message.
    auto j = tryParseJson(text);
    if (!j) {
        if (error) *error = "not JSON";
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    // The JSON library throws on members of an unexpected type that the parsers don't test
    // themselves; here this becomes an ordinary refusal with the library's message.
    try {
        if (!parseController(*j, *c, error)) return nullptr;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return c;
}

void Animator::onCreated() {
    Effects::ensure();
}

// Also accepts null, which leaves state -1 and no values; update(), play() and the getters test
// for that. A controller built without parse() needs a valid `defaultState`, since enter() indexes
// with it at once.
void Animator::setController(AnimatorControllerPtr c) {
    controller_ = std::move(c);
    values_.clear();
    state_ = -1;
    time_ = 0;
    if (!controller_) return;
    // `values_` runs parallel to the controller's parameters, one float for each at the same
    // index. Triggers start unset even if the file gives them a default.
    for (auto& p : controller_->parameters)
        values_.push_back(p.type == AnimParamType::Trigger ? 0.0f : p.defaultValue);
    enter(controller_->defaultState, 0);
}

// Both name and type must match, so setFloat on an "int" parameter finds nothing and changes
// nothing, and the getters then give 0 or false.
int32_t Animator::paramIndex(std::string_view name, AnimParamType type) const {
    if (!controller_) return -1;
    for (size_t i = 0; i < controller_->parameters.size(); ++i)
        if (controller_->parameters[i].name == name && controller_->parameters[i].type == type)
            return static_cast<int32_t>(i);
    return -1;
}

// Integers are kept as floats, which hold whole numbers exactly up to 2^24.
void Animator::setInteger(std::string_view n, int32_t v) {
    if (int32_t i = paramIndex(n, AnimParamType::Int); i >= 0) values_[i] = static_cast<float>(v);
}
void Animator::setFloat(std::string_view n, float v) {
    if (int32_t i = paramIndex(n, AnimParamType::Float); i >= 0) values_[i] = v;
}
void Animator::setBool(std::string_view n, bool v) {
    if (int32_t i = paramIndex(n, AnimParamType::Bool); i >= 0) values_[i] = v ? 1.0f : 0.0f;
}
// The trigger stays set across updates until a transition consumes it or resetTrigger clears it.
void Animator::setTrigger(std::string_view n) {
    if (int32_t i = paramIndex(n, AnimParamType::Trigger); i >= 0) values_[i] = 1;
}
void Animator::resetTrigger(std::string_view n) {
    if (int32_t i = paramIndex(n, AnimParamType::Trigger); i >= 0) values_[i] = 0;
}
int32_t Animator::getInteger(std::string_view n) const {
    int32_t i = paramIndex(n, AnimParamType::Int);
    return i >= 0 ? static_cast<int32_t>(values_[i]) : 0;
}
float Animator::getFloat(std::string_view n) const {
    int32_t i = paramIndex(n, AnimParamType::Float);
    return i >= 0 ? values_[i] : 0.0f;
}
bool Animator::getBool(std::string_view n) const {
    int32_t i = paramIndex(n, AnimParamType::Bool);
    return i >= 0 && values_[i] != 0;
}

const std::string& Animator::currentStateName() const {
    // The function returns a reference, so the empty name needs storage that outlives the call.
    static const std::string none;
    return controller_ && state_ >= 0 ? controller_->states[state_].name : none;
}

// Not wrapped for looping states: 1.2 s into a 0.5 s clip gives 2.4, so an exit time of 2 waits
// for two full rounds. A state without a clip counts as 1 second long, and a length of 0 or less
// gives 0.
float Animator::normalizedTime() const {
    if (!controller_ || state_ < 0) return 0;
    const AnimState& s = controller_->states[state_];
    float len = s.clip >= 0 ? controller_->clips[s.clip].length : 1.0f;
    return len > 0 ? time_ / len : 0.0f;
}

bool Animator::play(std::string_view name, float normalizedTime) {
    if (!controller_) return false;
    int32_t s = controller_->stateIndex(name);
    if (s < 0) {
        Log::warn("Animator: no state {} in {}", name, controller_->name);
        return false;
    }
    const AnimState& st = controller_->states[s];
    float len = st.clip >= 0 ? controller_->clips[st.clip].length : 1.0f;
    // Converts to seconds with the same length rule as normalizedTime(): 0.5 in a clip of 0.8 s
    // starts at 0.4 s.
    enter(s, normalizedTime * len);
    return true;
}

// Applies the pose at once, so a new state shows without waiting for the next update. The
// controller must be set and `state` must be a valid index, because apply() checks neither.
void Animator::enter(int32_t state, float time) {
    state_ = state;
    time_ = time;
    apply();
}

// The exit time and all conditions must hold together; a transition with only an exit time passes
// as soon as that is reached.
bool Animator::conditionsHold(const AnimTransition& tr) const {
    if (tr.exitTime && normalizedTime() < *tr.exitTime) return false;
    for (const AnimCondition& c : tr.conditions) {
        int32_t i = -1;
        for (size_t k = 0; k < controller_->parameters.size(); ++k)
            if (controller_->parameters[k].name == c.param) i = static_cast<int32_t>(k);
        // Values are compared as floats whatever the parameter's type, so "equals" on a float
        // parameter needs the exact value.
        float v = values_[i];
        bool ok = c.op == "equals"      ? v == c.value
                  : c.op == "notEquals" ? v != c.value
                  : c.op == "greater"   ? v > c.value
                  : c.op == "less"      ? v < c.value
                  : c.op == "false"     ? v == 0
                                        : v != 0; // "true", "if"
        if (!ok) return false;
    }
    return true;
}

void Animator::update(float dt) {
    if (!controller_ || state_ < 0) return;
    const AnimState& s = controller_->states[state_];
    // Time advances before the transitions are tested, so an exit time reached in this step fires
    // in this step. The animator's speed and the state's multiply: dt 0.1 at speeds 2 and 0.5 adds
    // 0.1 s.
    time_ += dt * speed * s.speed;
    for (const AnimTransition& tr : controller_->transitions) {
        if (tr.from >= 0 && tr.from != state_) continue;
        // Without this an "Any" transition whose condition stays true, such as state equals 1,
        // would restart its target on every update.
        if (tr.to == state_) continue;
        if (!conditionsHold(tr)) continue;
        // Only "if" uses up a trigger; one tested with "true" stays set. On parameters of other
        // types resetTrigger finds nothing, so their values remain.
        for (const AnimCondition& c : tr.conditions)
            if (c.op == "if") resetTrigger(c.param);
        enter(tr.to, 0);
        // enter() has already applied the new pose. Returning here keeps it to one transition per
        // update, and the new state starts at 0 without any time left over from this step.
        return;
    }
    apply();
}

SceneObject* Animator::target(const std::string& path) {
    return path.empty() ? &object() : object().findPath(path);
}

// Samples the current clip at `time_` and writes every track whose object is found. `time_` itself
// is left unwrapped, as normalizedTime() needs the full count.
void Animator::apply() {
    const AnimState& s = controller_->states[state_];
    if (s.clip < 0) return;
    const AnimClip& clip = controller_->clips[s.clip];
    float t = time_;
    if (clip.length > 0) {
        if (s.loop) {
            // fmod keeps the sign, so backward play needs the added length: with a length of 0.5,
            // 1.2 becomes 0.2 and -0.1 becomes 0.4. A time of exactly one length wraps to 0.
            t = std::fmod(t, clip.length);
            if (t < 0) t += clip.length;
        } else {
            t = std::clamp(t, 0.0f, clip.length);
        }
    }
    for (const AnimTrack& tr : clip.tracks) {
        if (tr.keys.empty()) continue;
        SceneObject* o = target(tr.path);
        // A track whose path leads to no object is skipped and the others still play. The path is
        // looked up on each call, so children added later are picked up.
        if (!o) continue;
        Transform& x = o->transform();
        switch (tr.property) {
        case AnimTrackProperty::Position: {
            Vec3 p = sampleLinear<Vec3>(tr.keys, t, [](const AnimKey& k) { return k.v; });
            x.setLocalPosition(p);
            break;
        }
        case AnimTrackProperty::Scale:
            x.setLocalScale(sampleLinear<Vec3>(tr.keys, t, [](const AnimKey& k) { return k.v; }));
            break;
        case AnimTrackProperty::Rotation:
            x.setLocalEulerZ(sampleLinear<float>(tr.keys, t, [](const AnimKey& k) { return k.v.x; }));
            break;
        case AnimTrackProperty::Alpha:
            if (auto* r = o->getComponent<SpriteRenderer>())
                r->setAlpha(sampleLinear<float>(tr.keys, t, [](const AnimKey& k) { return k.v.x; }));
            break;
        case AnimTrackProperty::Active: {
            bool on = sampleStep(tr.keys, t).v.x != 0;
            // Calls setActive only on a change, since this runs on every update.
            if (o->activeSelf() != on) o->setActive(on);
            break;
        }
        case AnimTrackProperty::Sprite: {
            const AnimKey& k = sampleStep(tr.keys, t);
            auto* r = o->getComponent<SpriteRenderer>();
            if (!r) break;
            // A direct sprite goes before an atlas reference, and a key with neither clears the
            // renderer. Keys read from JSON carry only the atlas names. Each branch first compares
            // with what the renderer holds, so an unchanged key sets nothing again.
            if (k.sprite) {
                if (r->sprite() != k.sprite) r->setSprite(k.sprite);
            } else if (!k.atlasSprite.empty()) {
                const AtlasSpriteRef& cur = r->atlasSprite();
                if (cur.atlas != k.atlasSprite.atlas || cur.sprite != k.atlasSprite.sprite)
                    r->setAtlasSprite(k.atlasSprite.atlas, k.atlasSprite.sprite);
            } else if (r->sprite() || !r->atlasSprite().empty()) {
                r->setSprite(nullptr);
            }
            break;
        }
        }
    }
}

} // namespace plat
