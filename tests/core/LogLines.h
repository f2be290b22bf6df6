// The engine log captured for one test, with substring look-ups.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/Log.h"

class LogLines {
  public:
    bool contains(std::string_view text) const { return count(text) > 0; }
    // Counts matching lines, not occurrences: a line that holds the text twice adds one. An empty
    // text matches every captured line, because find returns 0 for it.
    int count(std::string_view text) const {
        int n = 0;
        for (auto& l : cap.lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> texts() const { return cap.texts(); }
    std::vector<plat::LogLine> lines() const { return cap.lines(); }
    void clear() { cap.clear(); }

  private:
    plat::LogCapture cap;
};
