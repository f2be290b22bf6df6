/*
 * Announces an unlock during a run, naming either a skill given by its id or, with no usable id,
 * the shop. The context is resolved once on loading. The notice closes on OK or when the run
 * finishes.
 */
#include "screens/Panel_gongxijiesuo.h"

#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/mgrLanguage.h"
#include "platform/sys/Log.h"
#include "progression/mgrSkill.h"
#include "ui/Director.h"

using namespace plat::ui;

Panel_gongxijiesuo::Panel_gongxijiesuo() {
    bOpenAndCloseAnim = true;
}

void Panel_gongxijiesuo::fillSeam() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] {
        Seams::Panel_gongxijiesuo = [](std::any ctx) { Director::openPanel<Panel_gongxijiesuo>(std::move(ctx)); };
    });
}

void Panel_gongxijiesuo::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.button("cc_buttonOk", buttonOk, [this] { on_click_buttonOk(); });
        b.node("cc_textName", textName);
    });
}

void Panel_gongxijiesuo::onLoaded() {
    // A context of another type and an empty id both count as "no skill" without an error; only an
    // id that finds no skill is logged. In all three cases the plain text is shown.
    const auto* id = std::any_cast<std::string>(&context);
    const mgrSkill::Skill* skill = nullptr;
    if (id && !id->empty()) {
        skill = mgrSkill::getSkill(*id);
        if (!skill) plat::Log::error("Panel_gongxijiesuo: no skill [{}]; the plain unlock text is shown", *id);
    }
    if (skill) {
        if (spriteIcon) spriteIcon->setURL(skill->icon);
        if (textName) textName->setText(mgrLanguage::get(skill->name));
    } else if (textName) {
        textName->setText(mgrLanguage::get(LANG_SHOP_UNLOCKED));
    }
    // The result screen sends this event when its OK is pressed, so the notice does not outlive
    // the run.
    KVEventDispatcher::RegisterEvent(MSG::GAME_FINISH, this, [this](const std::any&) { close(); });
}

void Panel_gongxijiesuo::on_click_buttonOk() {
    close();
}
