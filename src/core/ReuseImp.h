// Base of everything the PoolManager recycles.
#pragma once

#include <memory>
#include <string>

class ReuseImp {
  public:
    ReuseImp() = default;
    virtual ~ReuseImp() = default;
    ReuseImp(const ReuseImp&) = delete;
    ReuseImp& operator=(const ReuseImp&) = delete;

    virtual void init() = 0;                      // first set-up of a new object
    virtual void reuse() = 0;                     // taken from the pool
    virtual void unuse() = 0;                     // returned to the pool
    virtual void dispose() { isDisposed = true; } // discarded for good

    // Expires when the object is deleted; weak handles hold it to stay safe.
    std::weak_ptr<const void> aliveToken() const { return _alive; }

    std::string poolId;
    std::string poolKey;
    bool flagInPool = false;
    bool isDisposed = false;

  private:
    std::shared_ptr<const char> _alive = std::make_shared<const char>('\0');
};
