#pragma once
#include <cstdint>
#include <vector>

// A ring of fixed capacity, allocated once: it holds at most capacity - 1 items, so a tick that
// pushes and takes never allocates.
template <class T>
class NetRing {
public:
    explicit NetRing(uint32_t capacity) : slots_(capacity) {}

    uint32_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ + 1 >= slots_.size(); }
    void clear() { count_ = 0; }

    // False (and nothing stored) when full.
    bool push(const T& item) {
        if (full()) return false;
        slots_[(head_ + count_) % slots_.size()] = item;
        ++count_;
        return true;
    }
    // The oldest item; the ring must not be empty.
    T pop() {
        const T item = slots_[head_];
        head_ = (head_ + 1) % slots_.size();
        --count_;
        return item;
    }

private:
    std::vector<T> slots_;
    uint32_t head_ = 0;
    uint32_t count_ = 0;
};
