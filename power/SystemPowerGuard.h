#pragma once
// This system's way of keeping the machine awake while a gauge is written:
// logind's inhibitor lock on Linux, the thread's execution state on Windows.
#include <functional>
#include <memory>
#include <string>

#include "app/PowerGuard.h"

namespace ovg {

// Told, once per guard, why the machine could not be held awake; the update
// goes on regardless.
using PowerUnavailable = std::function<void(const std::string& reason)>;

// who names the program to the system (logind lists it with its holds).
std::unique_ptr<PowerGuard> MakeSystemPowerGuard(const std::string& who, PowerUnavailable unavailable);

}  // namespace ovg
