#pragma once
#include <string>

namespace ovg::cli {

// "Orvane-Gauge Update v1.5": the title of the carried images, which
// "ovgauge --version" shows and each record names as the program that wrote
// it.
std::string ProgramVersion();

}  // namespace ovg::cli
