// Widget bases: the toolkit builds a registered component url as the game's class, which binds
// its nodes and then runs onCreate.
#pragma once

#include "platform/sys/Log.h"
#include "platform/ui/Widgets.h"
#include "ui/ViewBase.h"

// Adds node binding and a creation hook to a toolkit widget class. When the package builds the
// widget, the base's own step runs first, then getExportNodeNames, then onCreate, so onCreate can
// already use the bound members. Overrides of getExportNodeNames hand their table to runBinding.
template <class Base> class CustomWidget : public Base, public IView, public IEventListener {
  public:
    std::string getSourceName() override {
        plat::Log::error("CustomWidget.getSourceName: not implemented");
        return {};
    }
    void getExportNodeNames() override {
        plat::Log::error("CustomWidget.getExportNodeNames: not implemented");
    }
    void onCreate() override {}
    IView* bindObject(plat::ui::Component*) override {
        getExportNodeNames();
        return this;
    }
    // Validity as a listener follows the widget's life and ends with its disposal.
    bool isListenerValid() const override { return !this->isDisposed(); }
    void onBuiltFromPackage() override {
        Base::onBuiltFromPackage();
        getExportNodeNames();
        onCreate();
    }

    std::vector<std::string> missingNodes;

  protected:
    void runBinding(const std::function<void(NodeBinder&)>& table) {
        NodeBinder b(this);
        table(b);
        // Replaced on each run, so a repeated binding reports its own misses alone.
        missingNodes = b.missing();
    }
};

class CustomComponent : public CustomWidget<plat::ui::Component> {};
class CustomButton : public CustomWidget<plat::ui::Button> {};
class CustomProgressBar : public CustomWidget<plat::ui::ProgressBar> {};
class CustomSlider : public CustomWidget<plat::ui::Slider> {};
