// A list of components in creation order that components join and leave as they go live and
// stop; the world keeps one per frame hook and one per kind that a service walks.
//
// Leaving leaves a hole that keeps the creation number, so a component that comes back takes its
// old place without moving the others; holes are swept out once they are a quarter of the list.
// A walk may run while components join and leave: it resumes after the last one it visited.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace plat {

class Component;

class ComponentList {
  public:
    void join(Component* c, uint64_t seq) {
        if (items_.empty() || items_.back().seq < seq) {
            items_.push_back({seq, c});
            return;
        }
        auto it = lowerBound(seq);
        if (it != items_.end() && it->seq == seq) {
            if (!it->c) --holes_;
            it->c = c;
            return;
        }
        items_.insert(it, Entry{seq, c});
        ++version_;
    }

    void leave(Component* c, uint64_t seq) {
        auto it = lowerBound(seq);
        if (it == items_.end() || it->seq != seq || it->c != c) return;
        it->c = nullptr;
        ++holes_;
        if (holes_ >= 64 && holes_ * 4 >= items_.size()) sweep();
    }

    bool empty() const { return items_.size() == holes_; }
    size_t size() const { return items_.size() - holes_; }

    // Calls fn(Component&) for each member made before `seqLimit`, in creation order.
    template <class F> void forEach(uint64_t seqLimit, F&& fn) {
        forEach(seqLimit, fn, [](const Component*) {});
    }
    // The same, also handing `ahead` the member a few places further on (members lie scattered:
    // a walk over many of them can ask for the next ones while it works on this one).
    template <class F, class A> void forEach(uint64_t seqLimit, F&& fn, A&& ahead) {
        uint64_t seen = version_;
        for (size_t i = 0; i < items_.size();) {
            if (i + kAhead < items_.size())
                if (const Component* next = items_[i + kAhead].c) ahead(next);
            const Entry e = items_[i];
            if (e.seq >= seqLimit) break;
            if (e.c) fn(*e.c);
            if (version_ != seen) {
                seen = version_;
                i = static_cast<size_t>(
                    std::upper_bound(items_.begin(), items_.end(), e.seq,
                                     [](uint64_t s, const Entry& x) { return s < x.seq; }) -
                    items_.begin());
            } else {
                ++i;
            }
        }
    }

    // Replaces the members (any order); used once when a kind is first asked for.
    void assign(std::vector<std::pair<uint64_t, Component*>> members) {
        std::sort(members.begin(), members.end());
        items_.clear();
        for (auto& [s, c] : members)
            items_.push_back({s, c});
        holes_ = 0;
        ++version_;
    }

  private:
    static constexpr size_t kAhead = 8;
    struct Entry {
        uint64_t seq;
        Component* c;
    };
    std::vector<Entry>::iterator lowerBound(uint64_t seq) {
        return std::lower_bound(items_.begin(), items_.end(), seq,
                                [](const Entry& x, uint64_t s) { return x.seq < s; });
    }
    void sweep() {
        std::erase_if(items_, [](const Entry& e) { return e.c == nullptr; });
        holes_ = 0;
        ++version_;
    }

    std::vector<Entry> items_;
    size_t holes_ = 0;
    uint64_t version_ = 0;
};

} // namespace plat
