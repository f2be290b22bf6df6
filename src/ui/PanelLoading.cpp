/*
 * Turns load events into a moving progress bar. Progress reports raise destPercent, onUpdate moves
 * curPercent towards it, and the end of the load whose id is in the context fills the bar and
 * closes the panel. WAIT_LOADING_CLOSE follows the close. PanelLoadingFirst replaces the ending so
 * that a licence text can hold the panel open until a click.
 */
#include "ui/PanelLoading.h"

#include <cmath>

#include "core/KVEventDispatcher.h"
#include "platform/sys/Log.h"
#include "ui/Director.h"
#include "ui/ToolsUI.h"

using namespace plat::ui;

PanelLoading::PanelLoading() {
    bShowMask = false;
}

void PanelLoading::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("CC_labelProgress", labelProgress);
        b.node("CC_labelClickTip", labelClickTip);
        b.node("cc_textLicenceInfo", textLicenceInfo);
        b.node("CC_progressBardLoading", progressBardLoading);
        b.button("CC_buttonAgeTip", buttonAgeTip, [this] { on_click_buttonAgeTip(); });
    });
}

void PanelLoading::onLoaded() {
    KVEventDispatcher::RegisterEvent(BASE_MSG::RES_LOAD_END, this, [this](const std::any& d) {
        const int* id = std::any_cast<int>(&d);
        if (!id) return;
        // The id is checked first, so the end of another load is left with the director for
        // whoever waits on it.
        if (isMyLoad(*id)) Director::takeEndedLoad(*id);
        onLoadEnd(*id);
    });
    KVEventDispatcher::RegisterEvent(BASE_MSG::RES_LOAD_PROGRESS, this, [this](const std::any& d) {
        const float* p = std::any_cast<float>(&d);
        // The target moves forward only. It starts at 0.1, so a report of 0.05 is dropped, while
        // 0.4 becomes the new target.
        if (!p || *p <= destPercent) return;
        destPercent = *p;
        showProgress();
    });
    if (progressBardLoading) progressBardLoading->setValue(0);
    if (labelProgress) labelProgress->setText("0%");
    if (buttonAgeTip) buttonAgeTip->setVisible(false);
    if (labelClickTip) labelClickTip->setVisible(false);
    if (textLicenceInfo) textLicenceInfo->setVisible(false);
    // The callback may be unset or may answer with nothing. In both cases, and for an unlisted
    // game name, the logo keeps its current page.
    if (baseChannelInfo)
        if (auto info = baseChannelInfo()) {
            if (Controller* logo = GetResController("logo")) {
                const std::string& g = info->gameName;
                if (g == "Fennrow")
                    logo->selectedIndex(0);
                else if (g == "Calduin" || g == "Orvessa" || g == "Talmire")
                    logo->selectedIndex(1);
            }
        }
    showProgress();
    // A load with nothing to do can end before this layout loaded.
    if (const int* mine = std::any_cast<int>(&context); mine && Director::takeEndedLoad(*mine))
        onLoadEnd(*mine);
}

void PanelLoading::showProgress() {
    if (progressBardLoading) progressBardLoading->setValue(curPercent * 100);
    // The cast cuts off the fraction, so 0.567 is shown as 56%.
    if (labelProgress) labelProgress->setText(std::to_string(static_cast<int>(curPercent * 100)) + "%");
}

void PanelLoading::onUpdate(float dt) {
    PanelBase::onUpdate(dt);
    if (!_isLoaded || curPercent >= destPercent) return;
    // The step is 0.01 for each update whatever dt is, so going from 0 to the first target of 0.1
    // takes about ten updates. The minimum keeps the bar from passing its target.
    curPercent = std::min(curPercent + 0.01f, destPercent);
    showProgress();
}

bool PanelLoading::isMyLoad(int id) const {
    const int* mine = std::any_cast<int>(&context);
    return mine && *mine == id;
}

void PanelLoading::onLoadEnd(int id) {
    if (!isMyLoad(id)) return;
    // Raising both values together also stops onUpdate, which returns once curPercent has reached
    // destPercent.
    curPercent = destPercent = 1;
    showProgress();
    close(false);
    KVEventDispatcher::DispatchEventImm("WAIT_LOADING_CLOSE");
}

void PanelLoading::on_click_buttonAgeTip() {
    // The age-notice dialog comes with the channel screens.
    plat::Log::info("PanelAgeTip is not part of the game yet");
}

void PanelLoadingFirst::onLoadEnd(int id) {
    if (!isMyLoad(id)) return;
    curPercent = destPercent = 1;
    showProgress();
    std::optional<LoadingChannelInfo> info;
    if (baseChannelInfo) info = baseChannelInfo();
    if (!info || info->licenceInfo.empty()) {
        closeAndAnnounce();
        return;
    }
    if (labelClickTip) labelClickTip->setVisible(true);
    if (textLicenceInfo) {
        textLicenceInfo->setVisible(true);
        textLicenceInfo->setText(info->licenceInfo);
    }
    // The touch callback may outlive the panel, so it holds a weak reference and does nothing once
    // the panel is gone. A shared one could keep the panel alive through its own node.
    std::weak_ptr<Node> weak = weak_from_this();
    ToolsUI::registerTouch(resNode ? static_cast<Node*>(resNode.get()) : this,
                           [weak](KVTouchEventContext& c) {
                               if (!c.bClick) return;
                               if (auto self = std::static_pointer_cast<PanelLoadingFirst>(weak.lock()))
                                   self->closeAndAnnounce();
                           });
}

void PanelLoadingFirst::closeAndAnnounce() {
    // A second click can arrive after the first has closed the panel; the flag keeps
    // WAIT_LOADING_CLOSE from being sent twice.
    if (closed_) return;
    closed_ = true;
    close(false);
    KVEventDispatcher::DispatchEventImm("WAIT_LOADING_CLOSE");
}
