// The day switch. Only its question is here so far; the module itself comes with the daily quests.
#pragma once

class mSwitch {
  public:
    // Whether this launch falls on the same date as the previous one; false, as on a first launch.
    static bool isOneDay() { return false; }
};
