#pragma once
// Gauges described in the one language of fake gauges, plugged into the
// in-memory HID platform as simulated gauges: gauge N is plugged in as
// device N; a gauge that vanishes unplugs itself; a gauge that restarts
// after its update leaves the bus and comes back as a new device (N + 100)
// when its plan says, by the clock the test gives (a test's own clock or
// the real one). Another program's hold on a gauge is its lock taken here.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/CarriedImages.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "scenarios/WindowScenarios.h"
#include "sim/GaugeDescription.h"
#include "sim/SimulatedGauge.h"

namespace ovg::test {

class InMemoryGauges {
 public:
  using Clock = std::function<std::chrono::milliseconds()>;
  InMemoryGauges(InMemoryHidPlatform& hid, std::string pathPrefix, Clock now)
      : hid_(hid), pathPrefix_(std::move(pathPrefix)), now_(std::move(now)) {}

  // Plugs gauge n in. A gauge plugged in again keeps what its flash holds
  // and takes the faults of its new description.
  void Plug(unsigned n, const std::string& text) {
    const GaugeDescription description = ParseGaugeDescription(text);
    auto found = units_.find(n);
    if (found == units_.end()) {
      const std::string serial = description.serial.value_or("OVG-SIM-0001");
      auto unit = std::make_unique<Unit>();
      unit->gauge = std::make_unique<SimulatedGauge>(std::u16string(serial.begin(), serial.end()));
      description.Prepare(*unit->gauge, CarriedImageBytes(CarriedImage::Bios), CarriedImageBytes(CarriedImage::Flash));
      unit->instance = n;
      found = units_.emplace(n, std::move(unit)).first;
    }
    Unit& unit = *found->second;
    SimulatedGauge& gauge = *unit.gauge;
    if (!gauge.Present()) gauge.Reconnect();
    gauge.OnVanish = [this, &unit] { hid_.Unplug(unit.instance); };
    if (const auto plan = description.RestartOr(std::nullopt)) {
      gauge.PlannedRestart() = *plan;
      gauge.OnRestart = [this, &unit] {
        unit.leaveAt = now_() + unit.gauge->PlannedRestart().leaveAfter;
        unit.backAt = *unit.leaveAt + unit.gauge->PlannedRestart().returnAfter;
      };
    } else {
      gauge.OnRestart = nullptr;
    }
    description.ArmFaults(gauge);
    PlugIn(unit);
  }
  void Unplug(unsigned n) { hid_.Unplug(units_.at(n)->instance); }
  // Another program takes the gauge's lock; false while someone else holds
  // it. A gauge away for its restart is held the moment it is back, before
  // anyone else can look at it.
  bool Hold(unsigned n) {
    Unit& unit = *units_.at(n);
    if (!unit.leaveAt && unit.backAt) {
      unit.holdWhenBack = true;
      return true;
    }
    unit.held = hid_.TryLock(Path(unit.instance), HidLockMode::Exclusive);
    return unit.held.lock != nullptr;
  }
  void Release(unsigned n) {
    units_.at(n)->held = HidLockAttempt();
    units_.at(n)->holdWhenBack = false;
  }

  // What the clock has brought: restarting gauges leave the bus, and come
  // back when their time is up.
  void Serve() {
    const auto now = now_();
    for (auto& [n, unit] : units_) {
      if (unit->leaveAt && now >= *unit->leaveAt) {
        hid_.Unplug(unit->instance);
        unit->leaveAt.reset();
      }
      if (!unit->leaveAt && unit->backAt && now >= *unit->backAt) {
        unit->backAt.reset();
        if (unit->gauge->FinishRestart()) {
          unit->instance += 100;
          PlugIn(*unit);
          if (std::exchange(unit->holdWhenBack, false)) {
            unit->held = hid_.TryLock(Path(unit->instance), HidLockMode::Exclusive);
          }
        }
      }
    }
  }

  GaugeView View(unsigned n) const {
    const SimulatedGauge& gauge = *units_.at(n)->gauge;
    int ended = 0;
    for (const SentCommand& command : gauge.Commands()) ended += command == SentCommand{1, 5, 0} ? 1 : 0;
    const auto contrast = gauge.StoredContrast();
    return {.carriedBios = gauge.HoldsBios(CarriedImageBytes(CarriedImage::Bios)),
            .carriedDatabase = gauge.HoldsDataFlash(CarriedImageBytes(CarriedImage::Flash)),
            .updatesEnded = ended,
            .dataWrites = static_cast<int>(gauge.DataWrites().size()),
            .contrast = contrast ? int{*contrast} : -1,
            .clockSet = gauge.ClockField(0).has_value(),
            .restarts = gauge.Restarts()};
  }

 private:
  struct Unit {
    std::unique_ptr<SimulatedGauge> gauge;
    unsigned instance = 0;
    std::optional<std::chrono::milliseconds> leaveAt, backAt;
    HidLockAttempt held;
    bool holdWhenBack = false;
  };

  std::string Path(unsigned instance) const { return pathPrefix_ + std::to_string(instance); }
  void PlugIn(Unit& unit) {
    InMemoryHidInterface itf;
    itf.Instance = unit.instance;
    itf.Path = Path(unit.instance);
    itf.VendorID = gauge::kVendorId;
    itf.ProductID = gauge::kProductId;
    itf.SerialUnits = unit.gauge->SerialNumber();
    itf.Backend = unit.gauge.get();
    hid_.Plug(itf);
  }

  InMemoryHidPlatform& hid_;
  std::string pathPrefix_;
  Clock now_;
  std::map<unsigned, std::unique_ptr<Unit>> units_;
};

}  // namespace ovg::test
