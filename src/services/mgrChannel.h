// The store's rating prompt, asked at most once per installation after a run, with a remotely
// configured chance. A component on the persistent root object; all state is static.
#pragma once

#include "platform/data/FieldTable.h"
#include "platform/scene/Component.h"

class mgrChannel : public plat::Component {
  public:
    struct ReviewData {
        bool enable = true;
        bool today = true;
    };

    static constexpr const char* REVIEW_KEY = "review_data";

    static ReviewData review_data;
    static inline mgrChannel* Inst = nullptr;

    void onCreated() override;
    void onDestroyed() override;

    // Rolls pop_review_ratio; on a pass, while both marks are set, clears them and asks the SDK.
    static void tryOpenReview();

    static void reset();

  private:
    static void save();
};

PLAT_FIELDS(mgrChannel::ReviewData, enable, today)
