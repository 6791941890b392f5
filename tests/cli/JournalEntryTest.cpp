// The journal's entry of a gauge's record: which fields it carries, which it
// leaves out, and the record's moment with its offset from UTC.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "record/JournalEntry.h"
#include "record/RecordTime.h"
#include "record/RecordLines.h"
#include "record/ServiceRecord.h"

namespace ovg::record {
namespace {

// Turns each "NAME=value" field into a map entry, split at the first '=', so a value that holds
// '=' stays whole; a field without '=' or a name given twice fails the test. The version text
// passed here is what OVGAUGE_VERSION must show.
std::map<std::string, std::string> Fields(const GaugeResult& result) {
  std::map<std::string, std::string> fields;
  for (const auto& field : JournalFields(result, "ovgauge Orvane-Gauge Update v1.5")) {
    const auto equals = field.find('=');
    EXPECT_NE(equals, std::string::npos) << field;
    EXPECT_TRUE(fields.emplace(field.substr(0, equals), field.substr(equals + 1)).second) << "twice: " << field;
  }
  return fields;
}

// Sets every part of the record so that every field appears. The bootloader is taken from
// before[0] only: after[0] has no field of its own.
TEST(JournalEntry, AnUpdatedGaugeCarriesEveryFieldOfItsRecord) {
  GaugeResult r;
  r.command = GaugeAction::Update;
  r.listedName = "OVG-0042";
  r.port = "1-2.3";
  r.before = {"v1.0", "v1.4", "v0.9"};
  r.after = {"v1.0", "v1.5", "v1.0"};
  r.wroteBios = r.wroteDatabase = true;
  r.biosSha256 = std::string(64, 'a');
  r.databaseSha256 = std::string(64, 'b');
  r.biosSigner = std::string(64, 'c');
  r.databaseSigner = kSignerCarried;
  r.completes = "0b5e7c9e-1f6a-4d2b-9c3e-5a7d8f9e0a1b";
  r.clockSet = true;
  r.contrastSet = 20;
  r.checkedAfter = true;
  r.seconds = 12.345;
  // After Conclude the record carries a 36-character ID and a finishing moment, which the expected
  // map reads back.
  r.Conclude(ResultKind::Updated, "OK");
  ASSERT_EQ(r.recordId.size(), 36u) << r.recordId;
  const auto f = Fields(r);
  const std::map<std::string, std::string> expected = {
      {"MESSAGE", ResultLine(r)},
      {"MESSAGE_ID", std::string(record::MessageId(ResultKind::Updated))},
      {"PRIORITY", "6"},
      {"OVGAUGE_RECORD_FORMAT", std::to_string(record::kRecordFormat)},
      {"OVGAUGE_SERIAL", "OVG-0042"},
      {"OVGAUGE_PORT", "1-2.3"},
      {"OVGAUGE_COMMAND", "update"},
      {"OVGAUGE_RESULT", "updated"},
      {"OVGAUGE_MESSAGE", "OK"},
      {"OVGAUGE_BOOTLOADER", "v1.0"},
      {"OVGAUGE_BIOS_BEFORE", "v1.4"},
      {"OVGAUGE_DATABASE_BEFORE", "v0.9"},
      {"OVGAUGE_BIOS_AFTER", "v1.5"},
      {"OVGAUGE_DATABASE_AFTER", "v1.0"},
      {"OVGAUGE_WRITTEN", "bios database"},
      {"OVGAUGE_BIOS_SHA256", std::string(64, 'a')},
      {"OVGAUGE_DATABASE_SHA256", std::string(64, 'b')},
      {"OVGAUGE_CLOCK_SET", "yes"},
      {"OVGAUGE_CONTRAST_SET", "20"},
      {"OVGAUGE_SECONDS", "12.35"},
      {"OVGAUGE_TIME", RecordTime(r.finishedAt)},
      {"OVGAUGE_VERSION", "ovgauge Orvane-Gauge Update v1.5"},
      {"OVGAUGE_RECORD_ID", r.recordId},
      {"OVGAUGE_BIOS_SIGNER", std::string(64, 'c')},
      {"OVGAUGE_DATABASE_SIGNER", "carried"},
      {"OVGAUGE_COMPLETES", "0b5e7c9e-1f6a-4d2b-9c3e-5a7d8f9e0a1b"},
  };
  // Whole maps are compared, so any field added, dropped or renamed in JournalFields fails here
  // until this table lists it.
  EXPECT_EQ(f, expected);
}

// A field without a value is left out: journalctl can match no empty value,
// and "OVGAUGE_PORT=" would read as a port.
TEST(JournalEntry, FieldsWithoutAValueAreLeftOutAndTheKindRanksTheEntry) {
  // The kind and the failing part choose the priority and the fields. Names in absent must not
  // appear; values in present are compared, with "(absent)" standing for a missing field.
  struct Case {
    ResultKind kind;
    UpdatePart failedIn;
    bool wroteBios;
    const char* priority;
    std::set<std::string> absent;
    std::map<std::string, std::string> present;
  };
  // Priorities follow syslog levels: failed 3 (error), refused 4 (warning), busy and interrupted 5
  // (notice), up_to_date 6 (info).
  const Case cases[] = {
      {ResultKind::Refused, UpdatePart::None, false, "4",
       {"OVGAUGE_PORT", "OVGAUGE_WRITTEN", "OVGAUGE_BIOS_SHA256", "OVGAUGE_DATABASE_SHA256", "OVGAUGE_FAILED_IN"},
       {{"OVGAUGE_CLOCK_SET", "no"}, {"OVGAUGE_CONTRAST_SET", "no"}, {"OVGAUGE_RESULT", "refused"}}},
      {ResultKind::Failed, UpdatePart::Flash, true, "3",
       {"OVGAUGE_PORT", "OVGAUGE_DATABASE_SHA256"},
       {{"OVGAUGE_FAILED_IN", "database"}, {"OVGAUGE_WRITTEN", "bios"}, {"OVGAUGE_RESULT", "failed"}}},
      {ResultKind::Busy, UpdatePart::None, false, "5", {"OVGAUGE_FAILED_IN"}, {{"OVGAUGE_RESULT", "busy"}}},
      {ResultKind::Interrupted, UpdatePart::Bios, false, "5", {"OVGAUGE_WRITTEN"},
       {{"OVGAUGE_FAILED_IN", "bios"}, {"OVGAUGE_RESULT", "interrupted"}}},
      {ResultKind::UpToDate, UpdatePart::None, false, "6", {"OVGAUGE_WRITTEN"}, {{"OVGAUGE_RESULT", "up_to_date"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ResultKindName(c.kind));
    GaugeResult r;
    r.command = GaugeAction::Update;
    r.listedName = "OVG-0042";
    r.failedIn = c.failedIn;
    r.wroteBios = c.wroteBios;
    if (c.wroteBios) r.biosSha256 = std::string(64, 'c');
    // Versions unknown: "---" where the gauge showed none, "?" after a run
    // that stopped half-way.
    if (c.kind == ResultKind::Failed) r.after = {"?", "?", "?"};
    r.Conclude(c.kind, "why it ended so");
    const auto f = Fields(r);
    // In every case none of the five version fields may appear: both the default versions and "?"
    // count as no value.
    for (const char* name : {"OVGAUGE_BOOTLOADER", "OVGAUGE_BIOS_BEFORE", "OVGAUGE_DATABASE_BEFORE", "OVGAUGE_BIOS_AFTER",
                             "OVGAUGE_DATABASE_AFTER"}) {
      // gtest builds the message only when the expectation fails, that is when the field is
      // present, so f.at never throws here.
      EXPECT_FALSE(f.contains(name)) << name << "=" << f.at(name);
    }
    EXPECT_EQ(f.at("PRIORITY"), c.priority);
    EXPECT_EQ(f.at("MESSAGE_ID"), record::MessageId(c.kind));
    for (const auto& name : c.absent) EXPECT_FALSE(f.contains(name)) << name << "=" << f.at(name);
    // A missing field is shown as "(absent)" and not looked up with at, which would throw and end
    // the loop early.
    for (const auto& [name, value] : c.present) EXPECT_EQ(f.contains(name) ? f.at(name) : "(absent)", value) << name;
  }
}

// journald takes a MESSAGE_ID of 32 lower-case hexadecimal digits, and a
// catalog section explains one ID alone.
TEST(JournalEntry, EachKindOfResultHasAMessageIdOfItsOwn) {
  std::set<std::string_view> ids;
  // Walks the values from 0 through Interrupted's. The regex requires exactly 32 lower-case
  // hexadecimal digits.
  for (int k = 0; k <= static_cast<int>(ResultKind::Interrupted); ++k) {
    const std::string_view id = record::MessageId(static_cast<ResultKind>(k));
    EXPECT_TRUE(std::regex_match(std::string(id), std::regex("[0-9a-f]{32}"))) << id;
    // A false second from insert means two kinds share one ID.
    EXPECT_TRUE(ids.insert(id).second) << "twice: " << id;
  }
}

#ifndef _WIN32
// The record's moment in the machine's zone, with that zone's offset on that
// day: summer time and zones off the whole hour included.
TEST(JournalEntry, TheRecordsTimeCarriesItsOffsetFromUtc) {
  // The old TZ is copied at once, because setenv may change the text that getenv's pointer points
  // to.
  const char* saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  struct Case {
    const char* zone;
    std::int64_t utcSeconds;
    const char* text;
  };
  // One moment, 1797232608 s, is 07:16:48 UTC. Under the POSIX TZ sign rule "CET-1" is UTC+1, so
  // December shows +01:00. The July moment falls in summer time, +02:00. IST and NST check the
  // half-hour offsets +05:30 and -03:30.
  const Case cases[] = {
      {"UTC0", 1797232608, "2026-12-14T07:16:48+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1797232608, "2026-12-14T08:16:48+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1783000000, "2026-07-02T15:46:40+02:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 1797232608, "2026-12-14T02:16:48-05:00"},
      {"IST-5:30", 1797232608, "2026-12-14T12:46:48+05:30"},
      {"NST3:30NDT,M3.2.0,M11.1.0", 1797232608, "2026-12-14T03:46:48-03:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    // tzset makes the C library re-read TZ; without it the local-time conversion could keep the
    // previous zone.
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(RecordTime(std::chrono::system_clock::time_point(std::chrono::seconds(c.utcSeconds))), c.text);
  }
  // The EXPECTs above never leave the test early, so the caller's TZ is always put back here, or
  // removed if it was unset.
  if (saved) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
#endif

}  // namespace
}  // namespace ovg::record
