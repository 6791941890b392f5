/*
 * Opens both carried images and returns the title text read along with their versions.
 */
#include "front/cli/ProgramVersion.h"

#include "app/CarriedImages.h"
#include "app/ImageHeader.h"

namespace ovg::cli {

std::string ProgramVersion() {
  auto bios = OpenCarriedImage(CarriedImage::Bios);
  auto flash = OpenCarriedImage(CarriedImage::Flash);
  return ReadCarriedVersions(*bios, *flash).TitleText;
}

}  // namespace ovg::cli
