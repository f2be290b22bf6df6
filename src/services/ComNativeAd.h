// A native ad block inside another screen or list item: it asks for its ad point at once and
// fills the host's node with the contents when they arrive. Owned by its host, which closes it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/IEventListener.h"
#include "platform/ui/Widgets.h"
#include "services/SdkStruct.h"

class ComNativeAd : public IEventListener {
  public:
    ComNativeAd(std::string advName, std::shared_ptr<plat::ui::Component> node,
                std::shared_ptr<plat::ui::Loader> advIcon, std::shared_ptr<plat::ui::TextField> advTitle,
                std::shared_ptr<plat::ui::TextField> advDesc, std::shared_ptr<plat::ui::Button> buttonPanel,
                std::shared_ptr<plat::ui::Button> buttonDownload);

    std::string advName;
    std::optional<AdvUserData> userData;
    std::shared_ptr<plat::ui::Component> node;
    std::shared_ptr<plat::ui::Loader> advIcon;
    std::shared_ptr<plat::ui::TextField> advTitle;
    std::shared_ptr<plat::ui::TextField> advDesc;

    bool isListenerValid() const override;

    void init();
    void fillEmpty();
    void fillIcon(const std::optional<SdkStruct::NativeData>& nativeData);
    void loadFromData(const std::optional<SdkStruct::NativeData>& nativeData) { fillIcon(nativeData); }
    // Hosts call it when they are disposed (false) and from their own close button (true).
    void close(bool bManualClose);
    // Closes the block `held` points to, if any, after emptying it (the close may reach its owner).
    static void closeHeld(std::shared_ptr<ComNativeAd>& held, bool bManualClose);

  private:
    void onClick();
    bool nodeAlive() const { return node && !node->isDisposed(); }
};
