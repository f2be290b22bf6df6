// Animator: a state machine of clips driven by parameters, loaded from our ".controller" JSON.
//
//   {"parameters":[{"name":"state","type":"int"|"float"|"bool"|"trigger","default":0}],
//    "clips":{"run":{"length":0.5,"tracks":[TRACK...]}},
//    "states":[{"name":"idle","clip":"run","speed":1,"loop":true}],   // the first is the default
//    "default":"idle",
//    "transitions":[{"from":"Any"|state,"to":state,"exitTime":0.9,
//                    "conditions":[{"param":"state","op":"equals","value":1}]}]}
//   TRACK = {"path":"child/path","property":"position"|"rotation"|"scale"|"sprite"|"alpha"|"active",
//            "keys":[{"t":0,"v":VALUE}]}
//
// Ops: "equals", "notEquals", "greater", "less" (int and float), "true", "false" (bool),
// and "if" for triggers (a trigger is consumed by the transition it fires). Transitions are tried
// in file order, from the current state or from "Any" (never to the current state); the first
// match wins, at most one per step. An exit time (normalised) holds a transition until the state
// has played that far. Position, rotation (z degrees) and scale interpolate linearly; sprite and
// active step; alpha interpolates and goes to the SpriteRenderer at the path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Json.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"

namespace plat {

enum class AnimParamType : uint8_t { Int, Float, Bool, Trigger };
enum class AnimTrackProperty : uint8_t { Position, Rotation, Scale, Sprite, Alpha, Active };

struct AnimKey {
    float t = 0;
    Vec3 v;           // position, scale; rotation and alpha in x; active as x != 0
    SpritePtr sprite; // sprite keys
    AtlasSpriteRef atlasSprite;
};

struct AnimTrack {
    std::string path; // "" for the animator's own object
    AnimTrackProperty property = AnimTrackProperty::Position;
    std::vector<AnimKey> keys;
};

struct AnimClip {
    std::string name;
    float length = 1;
    std::vector<AnimTrack> tracks;
};

struct AnimState {
    std::string name;
    int32_t clip = -1; // index into clips, -1 for none
    float speed = 1;
    bool loop = true;
};

struct AnimCondition {
    std::string param;
    std::string op; // equals, notEquals, greater, less, true, false, if
    float value = 0;
};

struct AnimTransition {
    int32_t from = -1; // -1: any state
    int32_t to = 0;
    std::optional<float> exitTime;
    std::vector<AnimCondition> conditions;
};

struct AnimParam {
    std::string name;
    AnimParamType type = AnimParamType::Int;
    float defaultValue = 0;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimParam> parameters;
    std::vector<AnimClip> clips;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    int32_t defaultState = 0;

    int32_t stateIndex(std::string_view name) const;
    // Null (with the reason in *error) for JSON that is not a controller.
    static std::shared_ptr<AnimatorController> parse(std::string_view text, std::string name,
                                                     std::string* error = nullptr);
};
using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

class Animator : public Component {
  public:
    const AnimatorControllerPtr& controller() const { return controller_; }
    // Installs a controller: parameters to their defaults, the default state at time 0.
    void setController(AnimatorControllerPtr c);

    float speed = 1;

    void setInteger(std::string_view name, int32_t v);
    void setFloat(std::string_view name, float v);
    void setBool(std::string_view name, bool v);
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    int32_t getInteger(std::string_view name) const;
    float getFloat(std::string_view name) const;
    bool getBool(std::string_view name) const;

    // Jumps to a state at a normalised time and shows that pose now; false for an unknown state.
    bool play(std::string_view state, float normalizedTime = 0);
    // The current state's name ("" without a controller), time in seconds and normalised time.
    const std::string& currentStateName() const;
    int32_t currentState() const { return state_; }
    float stateTime() const { return time_; }
    float normalizedTime() const;

    // Advances by `dt` scaled seconds: time, then at most one transition, then the pose.
    void update(float dt);

    void onCreated() override;

  private:
    int32_t paramIndex(std::string_view name, AnimParamType type) const;
    bool conditionsHold(const AnimTransition& tr) const;
    void enter(int32_t state, float time);
    void apply();
    SceneObject* target(const std::string& path);

    AnimatorControllerPtr controller_;
    std::vector<float> values_;
    int32_t state_ = -1;
    float time_ = 0;
};

void registerAnimatorComponent();

} // namespace plat
