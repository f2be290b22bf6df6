// Switches a role's view between a front and a back model, drives their animators through the
// int parameter "state", and aims the gun part of the current model.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace plat {
class Animator;
}

enum class RoleAnimState : int32_t { Idle = 0, Move = 1 };

class RoleAnimPlayer : public plat::Component {
  public:
    plat::ObjRef front;
    plat::ObjRef back;
    plat::ObjRef shotPoint;
    // Template form: the views by name below this object, the firing point a direct child.
    std::string frontName = "front";
    std::string backName = "back";
    std::string shotPointName = "ShotPoint";

    plat::CompRef<plat::Animator> frontAnim, backAnim, curAnim;
    plat::ObjRef frontGun, backGun, curGun;
    plat::ObjRef frontPoint, backPoint, curPoint;
    int32_t curAnimState = 0;
    bool isFront = true;

    // Takes the views in code; runs the set-up the template form runs when created.
    void bind(plat::ObjRef frontView, plat::ObjRef backView, plat::ObjRef shot);
    void play(int32_t animState);
    void play(RoleAnimState s) { play(static_cast<int32_t>(s)); }
    // The aim angle in degrees.
    void updateDirection(float euler);

    void onCreated() override;
    void onUpdate() override;

  private:
    void setup();
    void use(bool useFront);
};

void registerRoleAnimPlayerComponent();
