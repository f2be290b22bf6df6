/*
 * Runs asset loads as jobs in one process-wide first-in, first-out queue. Enqueueing stamps a job
 * with the current poll count, and polling runs the work of jobs that have waited long enough,
 * then completes their requests with the result. Work that throws or returns nothing still
 * completes its request, with a null asset. The queue takes no lock, so enqueueing and polling
 * must stay on one thread.
 */
#include "platform/assets/AssetRequest.h"

#include <exception>

#include "platform/sys/Log.h"

namespace plat {

void AssetRequest::onCompleted(Callback cb) {
    if (!cb) return;
    AsyncOp::onCompleted([cb = std::move(cb)](AsyncOp& op) { cb(static_cast<AssetRequest&>(op)); });
}

void AssetRequest::complete(AssetHandle asset) {
    // A second completion is ignored, so the first result stays.
    if (isDone()) return;
    asset_ = std::move(asset);
    AsyncOp::complete();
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
} // namespace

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
    // With no extra frames, a job stamped at poll 5 runs at poll 7: 6 - 5 is below the wait of 2,
    // 7 - 5 reaches it. A negative setting counts as zero.
    const std::uint64_t wait = 2 + static_cast<std::uint64_t>(s.extraFrames < 0 ? 0 : s.extraFrames);
    // Loads started by a callback here join the back of the queue and are not due this poll.
    while (!s.jobs.empty() && s.polls - s.jobs.front().stamp >= wait) {
        // The job leaves the queue before its work runs, because work and callbacks may enqueue
        // more jobs or reset the queue.
        Job job = std::move(s.jobs.front());
        s.jobs.pop_front();
        AssetHandle result;
        try {
            if (job.work) result = job.work();
        } catch (const std::exception& e) {
            logException("loading " + job.request->key(), e);
        } catch (...) {
            logException("loading " + job.request->key(), std::current_exception());
        }
        if (!result)
            Log::warn(std::string("asset load failed: ") + job.request->key() + " (" +
                      assetKindName(job.request->kind()) + ")");
        job.request->complete(std::move(result));
    }
}

void AssetQueue::setExtraFrames(int frames) {
    state().extraFrames = frames;
}
std::size_t AssetQueue::pending() {
    return state().jobs.size();
}
void AssetQueue::reset() {
    state().jobs.clear();
    state().extraFrames = 0;
}

} // namespace plat
