// The hero card of the hero choice: buys a hero with coins, starts a free advert trial, or starts
// the run with an owned hero. Row 0 of the list may be the native advert cell instead.
#pragma once

#include <memory>
#include <string>

#include "ui/BattleRows.h"
#include "ui/CustomComponent.h"

namespace db_d {
struct role_db;
} // namespace db_d

class CustomRoleItem : public CustomButton {
  public:
    static constexpr const char* URL = "ui://main/CustomRoleItem";
    static constexpr const char* LANG_START = "9";
    static constexpr const char* LANG_BUY = "10";
    static constexpr const char* LANG_BOUGHT = "11";
    static constexpr const char* AD_TRY_ROLE = "try_role";
    static constexpr const char* STATIS_TRY_ROLE = "10022";

    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;
    void dispose() override;

    void setData(const std::string& roleId);
    void setAdv(const std::string& advName);
    void on_click_buttonStart();
    void on_click_buttonAdGet();

    std::shared_ptr<plat::ui::Loader> spriteRole, spriteWeapon;
    std::shared_ptr<plat::ui::TextField> textName, textDesc, textPrice;
    std::shared_ptr<plat::ui::Button> buttonStart, buttonAdGet;
    std::shared_ptr<plat::ui::Group> groupBase, groupSuper, groupPrice;
    NativeAdCell ad;
    // The hero shown (null: an advert cell, an unknown id, or a trial already used).
    const db_d::role_db* roleDb = nullptr;
    int price = 0;
};
