/*
 * Lists the maps of one game mode as cards and closes itself when a run starts. Loading reads the
 * mode from the context, fetches the map list and sizes the list with one extra cell if a native
 * advert is active. The advert flag and the list size must agree, because the renderer uses the
 * flag to turn a cell index into a map index.
 */
#include "screens/Panel_guanqia.h"

#include <cstdint>

#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/sys/Log.h"
#include "progression/mgrMap.h"
#include "screens/Panel_juesexuanze.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/CustomMapItem.h"
#include "ui/Director.h"

using namespace plat::ui;

namespace {
// The mode carried by the context: an int of any common width.
std::optional<int> modeOf(const std::any& ctx) {
    // any_cast matches the exact stored type and does not convert, so each width needs its own
    // attempt; other types give no mode.
    if (const int* v = std::any_cast<int>(&ctx)) return *v;
    if (const int64_t* v = std::any_cast<int64_t>(&ctx)) return static_cast<int>(*v);
    if (const int16_t* v = std::any_cast<int16_t>(&ctx)) return *v;
    return std::nullopt;
}
} // namespace

Panel_guanqia::Panel_guanqia() {
    bOpenAndCloseAnim = true;
}

void Panel_guanqia::fillSeam() {
    Seams::fill([] {
        Seams::Panel_guanqia = [](std::any ctx, Seams::Done onCreated) {
            Director::openPanelByWait<Panel_guanqia>(std::move(ctx), std::move(onCreated));
        };
    });
}

void Panel_guanqia::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_buttonBack", buttonBack, [this] { on_click_buttonBack(); });
        b.node("cc_listMap", listMap);
    });
}

void Panel_guanqia::onLoaded() {
    const std::optional<int> m = modeOf(context);
    if (!m) {
        plat::Log::error("Panel_guanqia: opened without an integer game mode; closed");
        // Leaves before any event or advert callback is registered, so a rejected panel reacts to
        // neither.
        close(true);
        return;
    }
    mode = *m;
    bAdv = mgrAdv::checkActive(AD_NATIVE, false);
    if (listMap) listMap->setItemRenderer([this](int i, const NodePtr& cell) { renderItem(i, cell); });
    mapList = mgrMap::getMapList(mode);
    KVEventDispatcher::RegisterEvent(MSG::GAME_START, this, [this](const std::any&) { onMsgGameStart(); });
    onNativeCellGone(AD_NATIVE, [this] { dropAdvCell(); });
    if (listMap) listMap->setItemCount(static_cast<int>(mapList.size()) + (bAdv ? 1 : 0));
}

void Panel_guanqia::renderItem(int index, const NodePtr& cell) {
    auto* card = dynamic_cast<CustomMapItem*>(cell.get());
    if (!card) {
        plat::Log::error("Panel_guanqia: a list cell is not a map card");
        return;
    }
    if (bAdv) {
        if (index == 0) {
            card->setAdv(AD_NATIVE);
            return;
        }
        // The advert takes cell 0 and pushes the maps down by one: with 3 maps there are 4 cells,
        // and cell 3 shows mapList[2].
        --index;
    }
    if (index >= 0 && index < static_cast<int>(mapList.size())) card->setData(mapList[static_cast<size_t>(index)]);
}

void Panel_guanqia::dropAdvCell() {
    if (!bAdv) return;
    // Cleared before the count changes, so cells rendered from here on map straight to their own
    // index. The check above makes a repeated call do nothing.
    bAdv = false;
    if (listMap) listMap->setItemCount(static_cast<int>(mapList.size()));
}

void Panel_guanqia::on_click_buttonBack() {
    close(false);
}

void Panel_guanqia::onMsgGameStart() {
    plat::Log::info("Panel_guanqia: the run started, closing");
    close(false);
}

void Panel_guanqia::dispose() {
    PanelBase::dispose();
}
