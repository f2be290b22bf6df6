// Owner of event handlers: the bus asks it before every delivery.
#pragma once

#include <memory>

class IEventListener {
  public:
    IEventListener() = default;
    // A copy is another owner with its own token.
    IEventListener(const IEventListener&) {}
    IEventListener& operator=(const IEventListener&) { return *this; }
    virtual ~IEventListener() = default;

    virtual bool isListenerValid() const = 0;

    // Expires when the owner is destroyed, so the bus never asks a dead owner.
    std::weak_ptr<const void> listenerToken() const { return _token; }

  private:
    std::shared_ptr<const char> _token = std::make_shared<const char>('\0');
};
