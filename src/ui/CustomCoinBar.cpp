/*
 * Shows one item's balance and keeps it current. Creation subscribes to item changes, then selects
 * item "2", which reads the bag's amount once; later events for the same id rewrite the text.
 */
#include "ui/CustomCoinBar.h"

#include "core/KVEventDispatcher.h"
#include "core/db.h"
#include "progression/mItem.h"

void CustomCoinBar::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_textValue", textValue);
    });
}

void CustomCoinBar::onCreate() {
    KVEventDispatcher::RegisterEvent(BASE_MSG::ITEM_CHANGE, this, [this](const std::any& d) {
        // The payload is itself a pointer, so this cast yields a pointer to it, or null for
        // another type.
        const auto* ev = std::any_cast<ItemChangeEvent*>(&d);
        if (!ev || !*ev || (*ev)->itemId != itemId_) return;
        if (textValue) textValue->setText(std::to_string((*ev)->count));
    });
    setItemId("2");
}

void CustomCoinBar::setItemId(const std::string& id) {
    itemId_ = id;
    const int amount = mItem::Inst ? mItem::Inst->getItemAmount(id) : 0;
    if (textValue) textValue->setText(std::to_string(amount));
    const db_d::item_db* row = db::get_item_db(id);
    if (spriteIcon) spriteIcon->setURL(row ? row->icon : std::string());
}
