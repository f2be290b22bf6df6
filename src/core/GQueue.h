// Ring-buffer queue that grows by half when one free slot is left (or refuses when fixed).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

template <typename T> class GQueue {
  public:
    static constexpr int MAX_ARRAY_SIZE = 2147483639;

    GQueue() : GQueue(128, true) {}
    explicit GQueue(int max) : GQueue(max, false) {}
    // A capacity below 2 starts at 2: growth by half would never grow it.
    GQueue(int max, bool autoGrow) : maxLen(max < 2 ? 2 : max), autoGrow(autoGrow) { queue.resize(maxLen); }

    bool enqueue(T obj) {
        if (autoGrow) {
            if (count >= maxLen - 1 && !grow()) return false;
        } else if (count >= maxLen) {
            return false;
        }
        queue[tail] = std::move(obj);
        ++count;
        tail = (tail + 1) % maxLen;
        return true;
    }

    // The default value of T when empty.
    T dequeue() {
        if (count == 0) return T{};
        T v = std::move(queue[head]);
        queue[head] = T{};
        head = (head + 1) % maxLen;
        --count;
        return v;
    }

    T peek() const { return count == 0 ? T{} : queue[head]; }

    // The element idx places behind the head, or the default value outside the queue.
    T indexOf(int idx) const {
        if (idx < 0 || idx >= count) return T{};
        return queue[(head + idx) % maxLen];
    }

    int size() const { return count; }
    int max() const { return maxLen; }
    bool isAutoGrow() const { return autoGrow; }

    void clear(bool clearArr = false) {
        head = tail = count = 0;
        if (clearArr)
            for (auto& v : queue)
                v = T{};
    }

  private:
    bool grow() {
        int64_t next = static_cast<int64_t>(maxLen) + maxLen / 2;
        if (next > MAX_ARRAY_SIZE) next = MAX_ARRAY_SIZE;
        if (next <= maxLen) return count < maxLen; // at the cap: use what is left
        std::vector<T> arr(static_cast<size_t>(next));
        int n = 0;
        if (count > 0) {
            if (head >= tail) {
                for (int i = head; i < maxLen; ++i)
                    arr[n++] = std::move(queue[i]);
                for (int i = 0; i < tail; ++i)
                    arr[n++] = std::move(queue[i]);
            } else {
                for (int i = 0; i < count; ++i)
                    arr[n++] = std::move(queue[head + i]);
            }
        }
        queue = std::move(arr);
        maxLen = static_cast<int>(next);
        head = 0;
        tail = count == maxLen ? 0 : count;
        return true;
    }

    std::vector<T> queue;
    int maxLen;
    int head = 0;
    int tail = 0;
    int count = 0;
    bool autoGrow;
};
