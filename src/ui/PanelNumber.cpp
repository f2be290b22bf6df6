/*
 * Answers each GAME_HIT by asking the pool for a number view, and creates a score bar instead when
 * the pool gives no slot.
 */
#include "ui/PanelNumber.h"

#include "core/KVEventDispatcher.h"
#include "core/Pool.h"
#include "core/Seams.h"
#include "progression/mgrAlert.h"

void PanelNumber::onLoaded() {
    KVEventDispatcher::RegisterEvent(MSG::GAME_HIT, this, [](const std::any&) {
        auto slot = Pool::Inst().getByKey<mgrAlert::PooledView>(mgrAlert::POOL_NUMBER, false);
        // The pop-up is taken and not used further.
        Seams::View view = slot ? slot->view : Seams::CustomScoreBar.create();
        (void)view;
    });
}
