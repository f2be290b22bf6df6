/*
 * Shows one native ad inside a node supplied by its host. Construction hides the node, subscribes
 * to the ad events and only then asks mgrAdv for the ad point; the loaded event later fills the
 * widgets and shows the node. Clicks and the close go back to mgrAdv under the same advName that
 * filters the incoming events.
 */
#include "services/ComNativeAd.h"

#include "core/KVEventDispatcher.h"
#include "platform/sys/Log.h"
#include "services/mgrAdv.h"
#include "ui/ViewBase.h"

using plat::Log;

ComNativeAd::ComNativeAd(std::string advName_, std::shared_ptr<plat::ui::Component> node_,
                         std::shared_ptr<plat::ui::Loader> advIcon_, std::shared_ptr<plat::ui::TextField> advTitle_,
                         std::shared_ptr<plat::ui::TextField> advDesc_, std::shared_ptr<plat::ui::Button> buttonPanel,
                         std::shared_ptr<plat::ui::Button> buttonDownload)
    : advName(std::move(advName_)), node(std::move(node_)), advIcon(std::move(advIcon_)),
      advTitle(std::move(advTitle_)), advDesc(std::move(advDesc_)) {
    for (const auto& b : {buttonPanel, buttonDownload}) {
        if (!b) continue;
        // Handlers already on the button are dropped first, so one press does not also run an
        // earlier binding.
        b->onClick().clear();
        ExportViewTool::bindClickFunc(b.get(), [this] { onClick(); });
    }
    init();
}

// Turns false once the node is disposed or close() has released it.
bool ComNativeAd::isListenerValid() const {
    return nodeAlive();
}

void ComNativeAd::init() {
    Log::info("打开原生嵌入式..." + advName);
    fillEmpty();
    // Subscribed before dispatchAdv below, so an answer that comes during that call is not missed.
    // The pointer form of any_cast yields null for a payload of another type instead of throwing.
    KVEventDispatcher::RegisterEvent(BASE_MSG::NATIVE_ADV_LOADED, this, [this](const std::any& d) {
        const auto* loaded = std::any_cast<NativeAdvLoadedData>(&d);
        if (!loaded || loaded->userData.advName != advName) return;
        userData = loaded->userData;
        fillIcon(loaded->nativeData);
    });
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_CLICK_SUC, this, [](const std::any&) {});
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_CLOSE_NATIVE, this, [this](const std::any& d) {
        const auto* name = std::any_cast<std::string>(&d);
        if (name && *name == advName && nodeAlive()) node->setVisible(false);
    });
    mgrAdv::dispatchAdv(advName, {}, true, false);
}

void ComNativeAd::fillEmpty() {
    if (nodeAlive()) node->setVisible(false);
    Log::info("ComNativeAd fill native empty");
}

void ComNativeAd::fillIcon(const std::optional<SdkStruct::NativeData>& nativeData) {
    if (!nativeData) {
        Log::info("ComNativeAd nativeData is nil");
        fillEmpty();
        return;
    }
    if (nodeAlive()) node->setVisible(true);
    // A missing field is written as an empty text, so nothing from a previous ad stays in the
    // widget.
    if (advIcon) advIcon->setURL(nativeData->url.value_or(""));
    if (advTitle) advTitle->setText(nativeData->title.value_or(""));
    if (advDesc) advDesc->setText(nativeData->desc.value_or(""));
    Log::info("ComNativeAd fill native icon");
}

void ComNativeAd::onClick() {
    if (nodeAlive() && node->visible()) mgrAdv::onNativeAdvClick(advName, userData);
}

void ComNativeAd::close(bool bManualClose) {
    if (!node) return;
    if (!node->isDisposed()) node->setVisible(false);
    // Reached even when the node is already disposed: the ad point still has to be closed.
    // Releasing the node last makes a second close() return at the first check.
    mgrAdv::closeAdv(advName);
    mgrAdv::closeNativeAdv(advName, bManualClose);
    node.reset();
}

void ComNativeAd::closeHeld(std::shared_ptr<ComNativeAd>& held, bool bManualClose) {
    if (!held) return;
    // The local pointer keeps the block alive until close() returns, and a nested call finds
    // `held` empty.
    auto block = std::move(held);
    held.reset();
    block->close(bManualClose);
}
