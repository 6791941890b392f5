#pragma once
// The service record of one gauge, as every bench keeps it: the columns of
// the --log file (each header ever written, so that older files are still
// read) and the fields and message IDs of the journal's entry. Written here
// once; the writers, ovgauge history and the journal's message catalog take
// them from here.
#include <array>
#include <string_view>

#include "app/GaugeResult.h"

namespace ovg::record {

// --- The --log file (CSV, CRLF line ends) -------------------------------------
// The headers written over the years, oldest first. Columns were only ever
// added at the end, so a column keeps its place under every later header.
inline constexpr std::array<std::string_view, 11> kHeaderResults = {
    "date", "command", "serial", "bootloader", "bios_before", "database_before", "bios_after", "database_after",
    "clock_set", "contrast_set", "result"};
inline constexpr std::array<std::string_view, 12> kHeaderWritten = {
    "date", "command", "serial", "bootloader", "bios_before", "database_before", "bios_after", "database_after",
    "clock_set", "contrast_set", "result", "written"};
inline constexpr std::array<std::string_view, 13> kHeaderPort = {
    "date", "command", "serial", "bootloader", "bios_before", "database_before", "bios_after", "database_after",
    "clock_set", "contrast_set", "result", "written", "port"};
// "date" is the record's own moment in ISO 8601 with the UTC
// offset (older headers: local time without offset, "2026-03-01 14:02:11");
// "outcome" the ResultKindName; the SHA-256 of each image written; "bench"
// the host name; "program" the ovgauge version that wrote it.
inline constexpr std::array<std::string_view, 18> kHeaderBench = {
    "date",       "command",      "serial",      "bootloader", "bios_before",     "database_before",
    "bios_after", "database_after", "clock_set", "contrast_set", "result",        "written",
    "port",       "outcome",      "bios_sha256", "database_sha256", "bench",      "program"};
// Written now: those and "record_id" (GaugeResult::recordId), the signer of
// each image written (a key's fingerprint, "carried" or "unsigned") and the
// record_id of the update whose check the record completes.
inline constexpr std::array<std::string_view, 22> kHeaderCurrent = {
    "date",       "command",      "serial",      "bootloader", "bios_before",     "database_before",
    "bios_after", "database_after", "clock_set", "contrast_set", "result",        "written",
    "port",       "outcome",      "bios_sha256", "database_sha256", "bench",      "program",
    "record_id",  "bios_signer",  "database_signer", "completes"};

// --- The journal's entry (sd_journal_send under systemd) ----------------------
// Bumped when a field changes its meaning; history refuses newer records by
// name instead of misreading them.
inline constexpr int kRecordFormat = 1;

inline constexpr std::string_view kFieldFormat = "OVGAUGE_RECORD_FORMAT";
inline constexpr std::string_view kFieldSerial = "OVGAUGE_SERIAL";
inline constexpr std::string_view kFieldPort = "OVGAUGE_PORT";
inline constexpr std::string_view kFieldCommand = "OVGAUGE_COMMAND";  // ActionName
inline constexpr std::string_view kFieldResult = "OVGAUGE_RESULT";    // ResultKindName
inline constexpr std::string_view kFieldMessage = "OVGAUGE_MESSAGE";  // "OK" or why it failed
inline constexpr std::string_view kFieldBootloader = "OVGAUGE_BOOTLOADER";
inline constexpr std::string_view kFieldBiosBefore = "OVGAUGE_BIOS_BEFORE";
inline constexpr std::string_view kFieldDatabaseBefore = "OVGAUGE_DATABASE_BEFORE";
inline constexpr std::string_view kFieldBiosAfter = "OVGAUGE_BIOS_AFTER";
inline constexpr std::string_view kFieldDatabaseAfter = "OVGAUGE_DATABASE_AFTER";
inline constexpr std::string_view kFieldWritten = "OVGAUGE_WRITTEN";  // "bios database", blank-separated
inline constexpr std::string_view kFieldBiosSha256 = "OVGAUGE_BIOS_SHA256";
inline constexpr std::string_view kFieldDatabaseSha256 = "OVGAUGE_DATABASE_SHA256";
inline constexpr std::string_view kFieldFailedIn = "OVGAUGE_FAILED_IN";  // PartName
inline constexpr std::string_view kFieldClockSet = "OVGAUGE_CLOCK_SET";  // "yes" or "no"
inline constexpr std::string_view kFieldContrastSet = "OVGAUGE_CONTRAST_SET";  // the value, or "no"
inline constexpr std::string_view kFieldSeconds = "OVGAUGE_SECONDS";
inline constexpr std::string_view kFieldTime = "OVGAUGE_TIME";  // the record's moment, ISO 8601 with offset
inline constexpr std::string_view kFieldVersion = "OVGAUGE_VERSION";  // the program's version
inline constexpr std::string_view kFieldRecordId = "OVGAUGE_RECORD_ID";  // GaugeResult::recordId
inline constexpr std::string_view kFieldBiosSigner = "OVGAUGE_BIOS_SIGNER";
inline constexpr std::string_view kFieldDatabaseSigner = "OVGAUGE_DATABASE_SIGNER";
inline constexpr std::string_view kFieldCompletes = "OVGAUGE_COMPLETES";  // the recordId it completes

// One MESSAGE_ID per kind of result, for journalctl MESSAGE_ID=... and the
// message catalog.
constexpr std::string_view MessageId(ResultKind kind) {
  switch (kind) {
    case ResultKind::Updated:
      return "d5c70388eaff45e88f03263f0888d152";
    case ResultKind::UpToDate:
      return "5e4b4d39e6d1497aa1db4c075867d8d5";
    case ResultKind::Identified:
      return "c84f7dbd13d9405e95e1e9f0af6c8357";
    case ResultKind::Set:
      return "ff798b85f1b8420daa1fed22e1ef47c1";
    case ResultKind::Failed:
      return "b710b6f7c9c14bdb9a6bb8b4b78e694f";
    case ResultKind::Refused:
      return "46aaf5d27772472c953b6a5a1068aad9";
    case ResultKind::Busy:
      return "8e98f9d33e034e559d718574c571a9f9";
    case ResultKind::Interrupted:
      return "fcd61b25184e4af1931bcebce24fc02a";
  }
  return "";
}

}  // namespace ovg::record
