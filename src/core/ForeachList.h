// A list walked by a function that keeps, removes or stops at each item.
#pragma once

#include <functional>
#include <vector>

enum class ForeachFunResult { Contine = 0, Remove = 1, Break = 2 };

template <typename T> using ForeachFun = std::function<ForeachFunResult(T)>;

template <typename T> class ForeachList : public std::vector<T> {
  public:
    ForeachList() = default;

    // From the last item to the first; a removed item is replaced by the last one.
    void DoForeach() {
        if (!onForeach) return;
        auto& self = static_cast<std::vector<T>&>(*this);
        for (size_t i = self.size(); i > 0; --i) {
            const size_t idx = i - 1;
            if (idx >= self.size()) continue;
            const ForeachFunResult r = onForeach(self[idx]);
            if (r == ForeachFunResult::Break) return;
            if (r == ForeachFunResult::Remove && idx < self.size()) {
                if (idx + 1 < self.size()) self[idx] = std::move(self.back());
                self.pop_back();
            }
        }
    }

    ForeachFun<T> onForeach;
};
