/*
 * Holds the two saved marks that decide whether the store's rating prompt may still appear.
 * onCreated loads them and mSwitch may renew one of them; tryOpenReview spends both on the first
 * roll that passes and hands over to mgrSdk::openReview.
 */
#include "services/mgrChannel.h"

#include "core/FileRecord.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"
#include "progression/mSwitch.h"
#include "services/mgrSdk.h"

namespace {
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrChannel::reset(); }), true);
} // namespace

mgrChannel::ReviewData mgrChannel::review_data;

void mgrChannel::reset() {
    review_data = ReviewData{};
    Inst = nullptr;
}

void mgrChannel::onCreated() {
    Inst = this;
    review_data = ReviewData{};
    if (std::optional<std::string> v = FileRecord::getData(REVIEW_KEY); v && !v->empty()) {
        std::optional<plat::Json> j = plat::tryParseJson(*v);
        // Anything but a JSON object that converts strictly gives nullopt, so the default marks
        // set above stay in force.
        std::optional<ReviewData> r =
            j && j->is_object() ? plat::fromJsonStrict<ReviewData>(*j) : std::nullopt;
        if (r)
            review_data = *r;
        else
            plat::Log::warn("review_data unreadable, default kept: " + *v);
    }
    if (mSwitch::isOneDay()) {
        review_data.today = true;
        save();
    }
}

void mgrChannel::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}

void mgrChannel::save() {
    FileRecord::setData(REVIEW_KEY, plat::dumpJson(plat::toJson(review_data)));
}

void mgrChannel::tryOpenReview() {
    if (!Tools::randomEnable(db::tessel_db::pop_review_ratio)) return;
    if (!review_data.enable || !review_data.today) return;
    // Cleared and saved before the request goes out, so the chance is spent whatever the SDK does
    // with it.
    review_data.enable = false;
    review_data.today = false;
    save();
    mgrSdk::openReview();
}
