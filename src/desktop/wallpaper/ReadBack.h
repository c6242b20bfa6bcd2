#pragma once

#include "desktop/wallpaper/Backend.h"

#include <QDeadlineTimer>

#include <chrono>
#include <thread>

namespace zentora::wallpaper {

// What a desktop program writes after being told arrives a little later
// than its command line ends, so a read-back is repeated until it holds or
// the request's time is up (checked once at least).
template <class Check> Outcome pollUntil(const QDeadlineTimer &deadline, Check check)
{
    Outcome outcome = check();
    while (!outcome.isDone() && !deadline.hasExpired()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        outcome = check();
    }
    return outcome;
}

} // namespace zentora::wallpaper
