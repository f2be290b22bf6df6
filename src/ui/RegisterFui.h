// Registers the game's widget classes with the toolkit's object factory.
#pragma once

#include <string>
#include <vector>

class RegisterFui {
public:
    static void registerClass();
    // The urls registered by registerClass, in order.
    static const std::vector<std::string>& registeredUrls();
};
