// Press feedback on a node: scale 1.1 while pressed, back to 1 on release or roll-out.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/Node.h"

class ScaleButton : public plat::Component {
  public:
    bool bTween = true;
    bool bTouchBegin = false;

    plat::ui::Node* guiNode() const { return _guiNode.get(); }
    ScaleButton* setGuiNode(plat::ui::Node* node);

    bool visible() const;
    void setVisible(bool v);
    float x() const;
    void setX(float v);
    float y() const;
    void setY(float v);
    float alpha() const;
    void setAlpha(float v);

    void onPress();
    void onRelease();

  private:
    plat::ui::NodeRef<> _guiNode;
};
