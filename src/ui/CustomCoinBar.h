// The balance of one item (coins by default): its icon and the bag's amount, kept current.
#pragma once

#include <memory>
#include <string>

#include "ui/CustomComponent.h"

class CustomCoinBar : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomCoinBar";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    const std::string& itemId() const { return itemId_; }
    void setItemId(const std::string& id);

    std::shared_ptr<plat::ui::Loader> spriteIcon;
    std::shared_ptr<plat::ui::TextField> textValue;

  private:
    std::string itemId_;
};
