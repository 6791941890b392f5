#pragma once
// A controller over the in-memory platform, with a recorder that notes every
// event in the order it is raised.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hid/HidControllerClass.h"
#include "hid/inmemory/InMemoryHidPlatform.h"

namespace ovg::test {

inline InMemoryHidInterface Interface(std::uint32_t instance, std::uint16_t vid = 0x16C0,
                                      std::uint16_t pid = 0x2AA6) {
  InMemoryHidInterface itf;
  itf.Instance = instance;
  itf.Path = "\\\\?\\hid#dev" + std::to_string(instance);
  itf.VendorID = vid;
  itf.ProductID = pid;
  itf.VersionNumber = 0x0100;
  itf.SerialUnits = u"SN" + std::u16string(1, static_cast<char16_t>(u'0' + instance % 10));
  itf.InputReportLength = 9;
  return itf;
}

// Notes events as "removal:<instance>", "arrival:<instance>",
// "unplug:<instance>", "change" and "enumerate:<instance>@<index>".
struct Recorder {
  std::vector<std::string> events;
  // What OnEnumerate does for each device it is given: claim it or not, and
  // whether the walk goes on.
  bool claimInEnumerate = false;
  bool continueEnumerate = true;
  std::vector<THidDevice*> claimed;
  THidDeviceController* controller = nullptr;
  std::function<void()> onChange;

  static std::string Name(const char* what, THidDevice* dev) {
    return std::string(what) + ":" + std::to_string(dev->PnPInfo().DeviceInstance);
  }
  void Removal(THidDevice* dev) { events.push_back(Name("removal", dev)); }
  void Arrival(THidDevice* dev) { events.push_back(Name("arrival", dev)); }
  void Unplugged(THidDevice* dev) { events.push_back(Name("unplug", dev)); }
  void Change(void*) {
    events.push_back("change");
    if (onChange) onChange();
  }
  bool Enumerate(THidDevice* dev, std::int32_t idx) {
    events.push_back(Name("enumerate", dev) + "@" + std::to_string(idx));
    if (claimInEnumerate) {
      THidDevice* got = nullptr;
      if (controller->ClaimByIndex(idx, got)) claimed.push_back(got);
    }
    return continueEnumerate;
  }
  void Clear() { events.clear(); }
};

class HidFixture : public ::testing::Test {
 protected:
  // Builds the controller as the main window does: handlers assigned while it
  // is being loaded, the forced first notice not yet delivered.
  void Build(bool librariesAvailable = true) {
    platform.SetLibrariesAvailable(librariesAvailable);
    controller = std::make_unique<THidDeviceController>(platform, &queue, true);
    rec.controller = controller.get();
    controller->SetOnRemoval(THidPlugEvent::Bind<&Recorder::Removal>(&rec));
    controller->SetOnArrival(THidPlugEvent::Bind<&Recorder::Arrival>(&rec));
    controller->SetOnDeviceUnplug(THidPlugEvent::Bind<&Recorder::Unplugged>(&rec));
    controller->SetOnEnumerate(THidEnumerateEvent::Bind<&Recorder::Enumerate>(&rec));
    controller->SetOnDeviceChange(TNotifyEvent::Bind<&Recorder::Change>(&rec));
    controller->EndLoading();
  }

  void SetUp() override { Build(); }

  // Builds with the given interfaces present and runs the first pass.
  void StartWith(const std::vector<InMemoryHidInterface>& interfaces) {
    for (const auto& itf : interfaces) platform.Plug(itf);
    platform.DispatchPending();
    rec.Clear();
  }

  THidDevice* At(std::size_t index) const { return controller->DeviceList().at(index); }

  THidDevice* Claim(std::int32_t index) {
    THidDevice* dev = nullptr;
    EXPECT_TRUE(controller->ClaimByIndex(index, dev));
    return dev;
  }

  // Serves the read threads' calls until pred holds or two seconds passed.
  bool PumpUntil(const std::function<bool()>& pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      queue.ServePending(5);
    }
    return true;
  }

  InMemoryHidPlatform platform;
  HidCallQueue queue;
  Recorder rec;
  std::unique_ptr<THidDeviceController> controller;
};

}  // namespace ovg::test
