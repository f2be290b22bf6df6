// The language ids the screens and widgets read by number: each needs a text in both languages
// (the content check reads this list).
#pragma once

#include <string_view>

struct LanguageIds {
    // Sized by the list, so lines can be added anywhere.
    static constexpr std::string_view used[] = {
        "1",    // game over: day of the run
        "2",    // result: time
        "3",    // result and game over: coins
        "4",    // result: days
        "5",    // result: level
        "6",    // result: kills
        "50",   // game over: multiplier button prefix
        "1005", // result: climb floor
        "1107", // pause: leave confirmation
        "8",   // day number of the day/night dial
        "9",   // recruit row: start
        "10",  // recruit row: buy
        "11",  // in-run shop: bought
        "13",  // level prefix of skill rows
        "15",  // HUD: time to the next wave
        "18",  // unlock notice: the shop is open
        "21",  // in-run shop: not enough experience
        "16",  // chest: close
        "19",  // level-up: skips or rerolls left
        "49",  // skill detail level
        "541", // map card: coin bonus
        "542", // map card: move speed bonus
        "543", // map card: monster health bonus
        "546", // map card: the quest that unlocks it
        "892", // start-of-run advert offer
        "989", // night is coming
        "990", // climb floor
    };
};
