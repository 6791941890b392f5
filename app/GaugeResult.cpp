/*
 * Names the actions and result kinds the way the text records write them, concludes a run's
 * record, and makes random record identities. Conclude stamps the wall-clock end of the run and
 * draws an identity from NewRecordId only when the record has none yet. Concluding a record a
 * second time therefore keeps its identity.
 */
#include "app/GaugeResult.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace ovg {

const char* ActionName(GaugeAction action) {
  switch (action) {
    case GaugeAction::Identify:
      return "info";
    case GaugeAction::Update:
      return "update";
    case GaugeAction::Set:
      return "set";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

const char* ResultKindName(ResultKind kind) {
  switch (kind) {
    case ResultKind::Updated:
      return "updated";
    case ResultKind::UpToDate:
      return "up_to_date";
    case ResultKind::Identified:
      return "identified";
    case ResultKind::Set:
      return "set";
    case ResultKind::Failed:
      return "failed";
    case ResultKind::Refused:
      return "refused";
    case ResultKind::Busy:
      return "busy";
    case ResultKind::Interrupted:
      return "interrupted";
  }
  return "";
}

void GaugeResult::Conclude(ResultKind how, std::string text) {
  kind = how;
  message = std::move(text);
  finishedAt = std::chrono::system_clock::now();
  if (recordId.empty()) recordId = NewRecordId();
}

std::string NewRecordId() {
  // A version 4 UUID (RFC 9562): 122 random bits, the version and variant
  // in their places.
  thread_local std::mt19937_64 random([] {
    // Each thread seeds its own generator once, from eight random_device draws, so threads share
    // no generator state.
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }());
  std::uint64_t high = random(), low = random();
  // Clears bits 12-15 of the high word and sets them to 4, the version digit that opens the third
  // group.
  high = (high & ~std::uint64_t{0xF000}) | 0x4000;
  // Sets the top two bits of the low word to binary 10, the variant that opens the fourth group.
  low = (low & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{0x8} << 60);
  // 36 characters plus the terminating null.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

const char* PartName(UpdatePart part) {
  switch (part) {
    case UpdatePart::Bios:
      return "bios";
    case UpdatePart::Flash:  // named "database" in --json and --log, which scripts read
      return "database";
    case UpdatePart::Set:
      return "clock and contrast";
    case UpdatePart::Closing:
      return "closing";
    case UpdatePart::None:
      break;
  }
  // None, and any value outside the enumerators, give the empty name.
  return "";
}

}  // namespace ovg
