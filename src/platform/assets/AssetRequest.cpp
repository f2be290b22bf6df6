#include "platform/assets/AssetRequest.h"

#include <exception>

#include "platform/assets/Diag.h"

namespace plat {

void AssetRequest::onCompleted(Callback cb) {
    if (!cb) return;
    if (done_) {
        cb(*this);
        return;
    }
    callbacks_.push_back(std::move(cb));
}

void AssetRequest::complete(AssetHandle asset) {
    if (done_) return;
    done_ = true;
    asset_ = std::move(asset);
    auto cbs = std::move(callbacks_);
    callbacks_.clear();
    for (auto& cb : cbs) {
        try {
            cb(*this);
        } catch (const std::exception& e) {
            diag::error("asset callback for " + key_ + " threw: " + e.what());
        }
    }
}

namespace {
struct Job {
    AssetRequestPtr request;
    AssetQueue::Work work;
    std::uint64_t stamp = 0;
};

struct QueueState {
    std::deque<Job> jobs;
    std::uint64_t polls = 0;
    int extraFrames = 0;
};

QueueState& state() {
    static QueueState s;
    return s;
}
}  // namespace

AssetRequestPtr AssetQueue::enqueue(std::string key, AssetKind kind, Work work) {
    auto r = std::make_shared<AssetRequest>(std::move(key), kind);
    enqueue(r, std::move(work));
    return r;
}

void AssetQueue::enqueue(const AssetRequestPtr& request, Work work) {
    state().jobs.push_back(Job{request, std::move(work), state().polls});
}

void AssetQueue::poll() {
    QueueState& s = state();
    ++s.polls;
    const std::uint64_t wait = 2 + static_cast<std::uint64_t>(s.extraFrames < 0 ? 0 : s.extraFrames);
    // Loads started by a callback here join the back of the queue and are not due this poll.
    while (!s.jobs.empty() && s.polls - s.jobs.front().stamp >= wait) {
        Job job = std::move(s.jobs.front());
        s.jobs.pop_front();
        AssetHandle result;
        try {
            if (job.work) result = job.work();
        } catch (const std::exception& e) {
            diag::error("loading " + job.request->key() + " failed: " + e.what());
        }
        if (!result) diag::warning(std::string("asset load failed: ") + job.request->key() + " (" +
                                   assetKindName(job.request->kind()) + ")");
        job.request->complete(std::move(result));
    }
}

void AssetQueue::setExtraFrames(int frames) { state().extraFrames = frames; }
std::size_t AssetQueue::pending() { return state().jobs.size(); }
void AssetQueue::reset() {
    state().jobs.clear();
    state().extraFrames = 0;
}

}  // namespace plat
