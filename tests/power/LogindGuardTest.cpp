// logind's inhibitor lock as the updater and ovgauge take it, against the
// stand-in of logind on a private system bus (with-logind-standin.sh): held
// for the whole write, named after the program and the gauge, released
// after the closing command; where no logind answers or it refuses, the
// update goes on and --verbose says so once.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "cli/OvgaugeRun.h"
#include "power/SystemPowerGuard.h"
#include "sim/SimulatedGauge.h"
#include "support/CarriedFigures.h"
#include "support/FakeGaugeHost.h"

namespace ovg {
namespace {

using Lock = std::tuple<std::string, std::string, std::string, std::string>;  // what, who, why, mode

// The stand-in, asked through its own connection to the private bus.
class StandIn {
 public:
  StandIn() {
    if (sd_bus_open_system(&bus_) < 0) bus_ = nullptr;
  }
  ~StandIn() { sd_bus_flush_close_unref(bus_); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  bool Reachable() const { return bus_ != nullptr; }
  // The locks held now.
  std::vector<Lock> Held() { return Locks("org.freedesktop.login1.Manager", "ListInhibitors", "(ssssuu)"); }
  // Every lock handed out so far.
  std::vector<Lock> Taken() { return Locks(kControl, "Taken", "(ssss)"); }
  // Refuses every request from now on with this message; empty grants again.
  void SetRefusal(const std::string& message) {
    sd_bus_error error = {nullptr, nullptr, 0};  // SD_BUS_ERROR_NULL, a C compound literal
    const int r = sd_bus_call_method(bus_, kLogind, kPath, kControl, "SetRefusal", &error, nullptr, "s", message.c_str());
    EXPECT_GE(r, 0) << (error.message != nullptr ? error.message : "");
    sd_bus_error_free(&error);
  }

 private:
  static constexpr const char* kLogind = "org.freedesktop.login1";
  static constexpr const char* kPath = "/org/freedesktop/login1";
  static constexpr const char* kControl = "org.ovgauge.test.LogindStandIn";

  std::vector<Lock> Locks(const char* interface, const char* method, const char* entry) {
    std::vector<Lock> locks;
    sd_bus_error error = {nullptr, nullptr, 0};  // SD_BUS_ERROR_NULL, a C compound literal
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_, kLogind, kPath, interface, method, &error, &reply, "");
    EXPECT_GE(r, 0) << (error.message != nullptr ? error.message : "");
    sd_bus_error_free(&error);
    if (r < 0) return locks;
    sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, entry);
    const char *what, *who, *why, *mode;
    const bool withIds = std::string(entry).size() > 6;
    for (;;) {
      std::uint32_t uid = 0, pid = 0;
      const int got = withIds ? sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid)
                              : sd_bus_message_read(reply, "(ssss)", &what, &who, &why, &mode);
      if (got <= 0) break;
      locks.emplace_back(what, who, why, mode);
    }
    sd_bus_message_unref(reply);
    return locks;
  }

  sd_bus* bus_ = nullptr;
};

// Passes reports to the gauge; before the closing command goes out, asks the
// stand-in what is held.
class ClosingWatch final : public FeatureReportDevice {
 public:
  ClosingWatch(SimulatedGauge& gauge, StandIn& standIn) : gauge_(gauge), standIn_(standIn) {}
  bool GetFeature(void* buffer, std::int32_t length) override { return gauge_.GetFeature(buffer, length); }
  bool SetFeature(void* buffer, std::int32_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (bytes[0] == 2 && bytes[1] == cmd::kInfo && (bytes[2] | bytes[3] << 8) == cmd::kEndOfUpdate) {
      heldAtClosing = standIn_.Held();
    }
    return gauge_.SetFeature(buffer, length);
  }
  std::vector<Lock> heldAtClosing;

 private:
  SimulatedGauge& gauge_;
  StandIn& standIn_;
};

class LogindGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), nullptr) << "run through with-logind-standin.sh";
    ASSERT_TRUE(standIn.Reachable());
  }
  StandIn standIn;
};

TEST_F(LogindGuardTest, HeldForTheWholeWriteAndReleasedAfterTheClosingCommand) {
  std::vector<std::string> told;
  const auto guard = MakeSystemPowerGuard("ovgauge-test", [&](const std::string& reason) { told.push_back(reason); });
  test::FakeGaugeHost host;
  SimulatedGauge gauge(u"OVG-0042");
  SimulatedGauge::MakeNeedingBothImages(gauge);
  ClosingWatch device(gauge, standIn);
  GaugeUpdater updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash));
  updater.SetCurrentDevice(&device);
  updater.SetPowerGuard(guard.get(), "OVG-0042");
  ASSERT_TRUE(updater.IdentifyDevice());
  EXPECT_TRUE(standIn.Held().empty()) << "identifying holds nothing";

  // At every message pump of the run (one before each block) the lock is
  // held, as logind lists it.
  const Lock expected{"sleep:shutdown", "ovgauge-test", "Writing the firmware of the gauge OVG-0042", "block"};
  int pumps = 0, heldAtPumps = 0;
  host.onPump = [&] {
    ++pumps;
    const auto held = standIn.Held();
    heldAtPumps += held.size() == 1 && held[0] == expected;
  };
  EXPECT_EQ(updater.RunUpdate().end, RunEnd::Completed);
  EXPECT_GT(pumps, test::Carried().biosBlocks);
  EXPECT_EQ(heldAtPumps, pumps);
  EXPECT_EQ(device.heldAtClosing, std::vector<Lock>{expected});
  EXPECT_TRUE(standIn.Held().empty()) << "released when the run is over";
  EXPECT_TRUE(told.empty());
}

TEST_F(LogindGuardTest, ARefusalIsToldOnceAndTheUpdatesGoOn) {
  standIn.SetRefusal("Permission denied");
  std::vector<std::string> told;
  const auto guard = MakeSystemPowerGuard("ovgauge-test", [&](const std::string& reason) { told.push_back(reason); });
  for (const char16_t* serial : {u"OVG-0001", u"OVG-0002"}) {
    test::FakeGaugeHost host;
    SimulatedGauge gauge(serial);
    SimulatedGauge::MakeNeedingBothImages(gauge);
    GaugeUpdater updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash));
    updater.SetCurrentDevice(&gauge);
    updater.SetPowerGuard(guard.get(), "gauge");
    ASSERT_TRUE(updater.IdentifyDevice());
    EXPECT_EQ(updater.RunUpdate().end, RunEnd::Completed);
    EXPECT_TRUE(gauge.HoldsBios(test::Carried().bios));
  }
  standIn.SetRefusal("");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("Permission denied"), std::string::npos) << told[0];
}

TEST_F(LogindGuardTest, OvgaugeHoldsOneLockPerGaugeItUpdates) {
  const auto before = standIn.Taken().size();
  const test::ProgramRun run = test::Ovgauge("--simulate=2 --json update --every");
  EXPECT_EQ(run.status, 0) << run.err;
  auto taken = standIn.Taken();
  taken.erase(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(before));
  std::sort(taken.begin(), taken.end());
  const std::vector<Lock> expected{
      {"sleep:shutdown", "ovgauge", "Writing the firmware of the gauge OVG-SIM-0001", "block"},
      {"sleep:shutdown", "ovgauge", "Writing the firmware of the gauge OVG-SIM-0002", "block"}};
  EXPECT_EQ(taken, expected);
  EXPECT_TRUE(standIn.Held().empty());
  EXPECT_EQ(test::CountLines(run.err, "may suspend or shut down"), 0) << run.err;
}

// Where no logind answers (no system bus, as in a container or a chroot):
// the updates go on, and --verbose or --trace says so once, whatever the
// number of gauges.
TEST(NoLogind, UpdatesGoOnAndVerboseSaysSoOnce) {
  struct Case {
    const char* args;
    int lines;
  };
  const Case cases[] = {{"--simulate=2 update --every", 0},
                        {"--simulate=2 --verbose update --every", 1},
                        {"--simulate --verbose update", 1},
                        {"--simulate --trace update", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const test::ProgramRun run = test::Ovgauge(c.args, "env DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent ");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string all = run.out + run.err;
    EXPECT_EQ(test::CountLines(all, "ovgauge: the machine may suspend or shut down while a gauge is written"),
              c.lines)
        << all;
  }
}

}  // namespace
}  // namespace ovg
