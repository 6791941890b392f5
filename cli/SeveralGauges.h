#pragma once
// update and set over several gauges at once (--every, or --serial given more
// than once) and watch, which updates each gauge as it is plugged in. The
// main thread keeps the HID controller and its notices; every gauge runs on
// a thread of its own.
#include "cli/CommandLine.h"
#include "cli/GaugeSource.h"
#include "cli/ImageFiles.h"
#include "cli/Runner.h"

namespace ovg::cli {

int RunSeveralGauges(const Options& options, const UpdateImages& images, GaugeSource& source,
                     const Console& console);

}  // namespace ovg::cli
