// The list rows of the screens that open during a battle: level-up choice, chest reveal, in-run
// shop, recruit shop, skill details, evolution recipes and weapon statistics; and the native
// advert cell that several list rows share.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/SkillStruct.h"
#include "ui/CustomComponent.h"

class ComNativeAd;
class EntityWeapon;
namespace db_d {
struct role_db;
struct super_group_db;
} // namespace db_d

// The native advert cell of a list row: its nodes and the advert block shown in them.
struct NativeAdCell {
    std::shared_ptr<plat::ui::Component> comNativeAd;
    std::shared_ptr<plat::ui::Loader> advIcon;
    std::shared_ptr<plat::ui::TextField> advTitle, advDesc;
    std::shared_ptr<plat::ui::Button> buttonNativePanel, buttonNativeDownload, buttonNativeClose;
    // The advert block (null: none shown).
    std::shared_ptr<ComNativeAd> comAd;

    // Binds the cell's nodes and the three buttons' row-side handlers.
    void bind(NodeBinder& b);
    // Creates the block for the ad point once (it shows the cell when its advert arrives); the row
    // hides its own content.
    void setAdv(const std::string& advName);
    // The row's normal fill: the cell is hidden.
    void hide();
    void on_click_buttonNativeClose();
    // The row is disposed: the block is closed, not as a manual close.
    void release();
};

// What the skill rows share: level text, new-skill badge and the evolution partner hint.
struct SkillRowParts {
    static constexpr const char* LANG_LEVEL = "13";
    // L: the hero's level of the skill's group (0 without a hero).
    static int heroLevel(int group);
    static void levelAndBadge(const SkillStruct::sSkill& skill, plat::ui::TextField* textLevel,
                              plat::ui::Node* spriteNew, bool emptyLevel = false);
    // The partner group of the first recipe row naming this group (0: none).
    static int partnerGroup(int group);
    static void superHint(const SkillStruct::sSkill& skill, plat::ui::Loader* spriteIconSuper,
                          plat::ui::Node* groupSuper);
};

// A level-up choice row; row 0 may be the native advert cell.
class CustomSkillItem : public CustomButton {
  public:
    static constexpr const char* URL = "ui://main/CustomSkillItem";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void dispose() override;

    void setData(const std::string& id);
    void setAdv(const std::string& advName);

    std::shared_ptr<plat::ui::Image> spriteNew;
    std::shared_ptr<plat::ui::Loader> spriteIcon, spriteIconSuper;
    std::shared_ptr<plat::ui::TextField> textName, textLevel, textDesc;
    std::shared_ptr<plat::ui::Group> groupBase, groupSuper;
    NativeAdCell ad;
    std::optional<std::string> skillId;
};

// A chest reveal row.
class CustomSkillItem2 : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomSkillItem2";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;

    void setData(const std::string& id);

    std::shared_ptr<plat::ui::Image> spriteNew;
    std::shared_ptr<plat::ui::Loader> spriteIcon, spriteIconSuper;
    std::shared_ptr<plat::ui::TextField> textName, textLevel, textDesc;
    std::shared_ptr<plat::ui::Group> groupSuper;
    std::optional<std::string> skillId;
};

// An in-run shop row selling a skill or a potion for battle experience.
class CustomSkillItemBuy : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomSkillItemBuy";
    static constexpr const char* LANG_BOUGHT = "11";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;

    void setSkill(const std::string& id);
    void setWater(const std::string& id);
    void on_click_buttonBuy();

    std::shared_ptr<plat::ui::Loader> spriteIcon, spriteIconSuper;
    std::shared_ptr<plat::ui::Image> spriteNew;
    std::shared_ptr<plat::ui::TextField> textName, textLevel, textDesc;
    std::shared_ptr<plat::ui::Button> buttonBuy;
    std::shared_ptr<plat::ui::Group> groupSuper;
    std::optional<std::string> skillId, waterId;
    int price = 0;
};

// A recruit shop row: a role for battle experience, free, or by advert trial.
class CustomShopRoleItem : public CustomButton {
  public:
    static constexpr const char* URL = "ui://main/CustomShopRoleItem";
    static constexpr const char* LANG_START = "9";
    static constexpr const char* LANG_BUY = "10";
    static constexpr const char* AD_TRY_ROLE = "try_role";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;
    void onCreate() override;

    void setData(const std::string& roleId);
    void on_click_buttonStart();
    void on_click_buttonAdGet();
    void switchRole();

    std::shared_ptr<plat::ui::Loader> spriteRole, spriteWeapon;
    std::shared_ptr<plat::ui::TextField> textName, textDesc, textPrice;
    std::shared_ptr<plat::ui::Group> groupBase, groupSuper, groupPrice;
    std::shared_ptr<plat::ui::Button> buttonStart, buttonAdGet;
    const db_d::role_db* roleDb = nullptr;
    int price = 0;
};

// A skill group with the hero's level of it.
class CustomSKillDetailItem : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomSKillDetailItem";
    static constexpr const char* LANG_DETAIL = "49";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;

    void setData(int group);

    std::shared_ptr<plat::ui::Loader> spriteIcon;
    std::shared_ptr<plat::ui::TextField> textLevel;
    int curLv = 0;
};

// An evolution recipe: two ingredients and the result.
class CustomMiJiItem : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomMiJiItem";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;

    void setData(const db_d::super_group_db& row);

    std::shared_ptr<plat::ui::Loader> spriteIcon1, spriteIcon2, spriteIcon3;
    std::shared_ptr<plat::ui::TextField> text1, text2, text3;
};

// A weapon's statistics on the result screen.
class CustomWeaponInfoItem : public CustomComponent {
  public:
    static constexpr const char* URL = "ui://main/CustomWeaponInfoItem";
    std::string getSourceName() override { return URL; }
    void getExportNodeNames() override;

    void setData(const EntityWeapon& weapon);

    std::shared_ptr<plat::ui::Loader> spriteIcon;
    std::shared_ptr<plat::ui::TextField> textName, textDamage, textTime, textDamagePerSec;
};
