// Collects the core library's log lines for one test.
#pragma once

#include <string>
#include <vector>

#include "core/CoreLog.h"

class LogLines {
public:
    struct Line {
        corelog::Level level;
        std::string text;
    };
    LogLines() {
        corelog::setSink([this](corelog::Level l, std::string_view t) { lines.push_back({l, std::string(t)}); });
    }
    ~LogLines() { corelog::setSink(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    bool contains(std::string_view text) const {
        for (auto& l : lines)
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
    int count(std::string_view text) const {
        int n = 0;
        for (auto& l : lines)
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto& l : lines) out.push_back(l.text);
        return out;
    }
    void clear() { lines.clear(); }

    std::vector<Line> lines;
};
