// Writes the indicator lamp's two bitmap resources from the pixel table the
// lamp model draws with, so the Windows program and the portable build show
// the same lamp:  ovg_make_led_bitmaps <output folder>
#include <cstdio>
#include <string>

#include "base/Exception.h"
#include "ui/BmpFile.h"
#include "ui/LedImages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  try {
    ovg::ui::WriteBmp4File(folder + "/" + ovg::ui::kLedLampResource + ".bmp", ovg::ui::BuildLedLampImage());
    ovg::ui::WriteBmp4File(folder + "/" + ovg::ui::kLedMaskResource + ".bmp", ovg::ui::BuildLedMaskImage());
  } catch (const ovg::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
