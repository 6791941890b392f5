#include "app/GaugeResult.h"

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
  return "";
}

}  // namespace ovg
