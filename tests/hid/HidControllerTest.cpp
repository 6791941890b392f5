#include <gtest/gtest.h>

#include "HidFixture.h"

namespace ovg::test {
namespace {

using Events = std::vector<std::string>;

class HidController : public HidFixture {
 protected:
  void TearDown() override {
    // Hand back whatever a test kept, so the controller owns everything.
    if (!controller) return;
    for (THidDevice* dev : std::vector<THidDevice*>(controller->DeviceList())) {
      if (dev->Claimed()) controller->ReleaseDevice(dev);
    }
  }
};

TEST_F(HidController, FirstPassComesFromThePostedNoticeAndIsForced) {
  // Assigning the handlers while loading ran no pass; the notice waits.
  EXPECT_EQ(platform.CallCount("ListInterfaces"), 0u);
  EXPECT_EQ(platform.PendingNotices(), 1u);
  EXPECT_TRUE(rec.events.empty());

  EXPECT_EQ(platform.DispatchPending(), 1);
  EXPECT_EQ(rec.events, Events{"change"});
  EXPECT_EQ(controller->ChangeParam(), -1);
  EXPECT_FALSE(controller->InDeviceChange());

  rec.Clear();
  EXPECT_EQ(controller->EnumerateDevices(), 0);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(HidController, AssigningOnDeviceChangeRunsAPassOnlyForADifferentRoutine) {
  StartWith({Interface(1)});
  platform.ClearCalls();
  Recorder other;
  // Same routine bound to another object: nothing happens, not even a store.
  controller->SetOnDeviceChange(TNotifyEvent::Bind<&Recorder::Change>(&other));
  EXPECT_EQ(controller->OnDeviceChange().Object(), &rec);
  EXPECT_EQ(platform.CallCount("ListInterfaces"), 0u);

  // A different routine outside loading runs a pass at once, which reports
  // the device that arrived meanwhile through the new handler.
  int calls = 0;
  auto lambda = [&](void*) { ++calls; };
  platform.Plug(Interface(2));
  controller->SetOnDeviceChange(TNotifyEvent::Callable(&lambda));
  EXPECT_EQ(platform.CallCount("ListInterfaces"), 1u);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(controller->DeviceList().size(), 2u);

  controller->BeginLoading();
  controller->SetOnDeviceChange(TNotifyEvent::Bind<&Recorder::Change>(&rec));
  EXPECT_EQ(platform.CallCount("ListInterfaces"), 1u);
  EXPECT_TRUE(controller->OnDeviceChange().SameRoutine(TNotifyEvent::Bind<&Recorder::Change>(&rec)));
}

TEST_F(HidController, PassReportsRemovalsFromTheEndThenArrivalsThenOneChange) {
  StartWith({Interface(1), Interface(2), Interface(3)});
  ASSERT_EQ(controller->DeviceList().size(), 3u);

  platform.Unplug(1);
  platform.Unplug(3);
  platform.Plug(Interface(4));
  platform.Plug(Interface(5));
  // Four notices: the first pass sees everything, the rest find no change.
  platform.DispatchPending();

  EXPECT_EQ(rec.events, (Events{"unplug:3", "removal:3", "unplug:1", "removal:1", "arrival:4", "arrival:5", "change"}));
  ASSERT_EQ(controller->DeviceList().size(), 3u);
  EXPECT_EQ(At(0)->PnPInfo().DeviceInstance, 2u);
  EXPECT_EQ(At(1)->PnPInfo().DeviceInstance, 4u);
  EXPECT_EQ(At(2)->PnPInfo().DeviceInstance, 5u);
}

TEST_F(HidController, PassWithoutChangeRaisesNothingButStillOpensEveryInterface) {
  StartWith({Interface(1), Interface(2)});
  platform.QueueNotice(kDbtDevNodesChanged, 0);
  platform.DispatchPending();
  rec.Clear();
  platform.ClearCalls();

  controller->DeviceChange();
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(platform.CallCount("GetAttributes"), 2u);
  EXPECT_EQ(platform.OpenHandles(), 0);
  // The duplicate candidates were thrown away: the listed objects stay.
  EXPECT_EQ(controller->DeviceList().size(), 2u);
}

TEST_F(HidController, NoticesOtherThanDeviceNodesChangedAreIgnored) {
  platform.DispatchPending();
  rec.Clear();
  platform.QueueNotice(0x8000, 0);  // a device arrival notice, not ours
  platform.DispatchPending();
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(controller->ChangeParam(), -1);
}

TEST_F(HidController, NoticesArrivingDuringAPassAreDropped) {
  StartWith({});
  int passes = 0;
  rec.onChange = [&] {
    ++passes;
    // A handler that pumps messages while a new device arrives.
    if (passes == 1) {
      platform.Plug(Interface(7));
      platform.DispatchPending();
    }
  };
  platform.Plug(Interface(6));
  platform.DispatchPending();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(controller->DeviceList().size(), 1u);
  EXPECT_FALSE(controller->InDeviceChange());
  // The dropped notice is not replayed; the next one picks the device up.
  platform.QueueNotice(kDbtDevNodesChanged, 0);
  platform.DispatchPending();
  EXPECT_EQ(controller->DeviceList().size(), 2u);
}

TEST_F(HidController, UnclaimedDeviceThatVanishesLeavesTheList) {
  StartWith({Interface(1)});
  platform.Unplug(1);
  platform.DispatchPending();
  EXPECT_EQ(rec.events, (Events{"unplug:1", "removal:1", "change"}));
  EXPECT_TRUE(controller->DeviceList().empty());
}

TEST_F(HidController, ClaimedDeviceThatVanishesStaysUntilReleased) {
  StartWith({Interface(1), Interface(2)});
  THidDevice* gauge = Claim(0);
  platform.Unplug(1);
  platform.DispatchPending();
  EXPECT_EQ(rec.events, (Events{"unplug:1", "removal:1", "change"}));
  ASSERT_EQ(controller->DeviceList().size(), 2u);
  EXPECT_EQ(At(0), gauge);
  EXPECT_FALSE(gauge->Plugged());
  EXPECT_TRUE(gauge->Claimed());

  // Skipped by the walk, but its index still counts.
  rec.Clear();
  EXPECT_EQ(controller->EnumerateDevices(), 1);
  EXPECT_EQ(rec.events, Events{"enumerate:2@1"});

  // Every later pass reports it again, without its unplug handler.
  rec.Clear();
  controller->DeviceChange();
  EXPECT_EQ(rec.events, (Events{"removal:1", "change"}));

  // The same node coming back arrives beside the old entry.
  platform.Plug(Interface(1));
  rec.Clear();
  platform.DispatchPending();
  EXPECT_EQ(rec.events, (Events{"removal:1", "arrival:1", "change"}));
  ASSERT_EQ(controller->DeviceList().size(), 3u);

  controller->ReleaseDevice(gauge);
  EXPECT_EQ(gauge, nullptr);
  ASSERT_EQ(controller->DeviceList().size(), 2u);
  EXPECT_TRUE(At(0)->Plugged());
  EXPECT_EQ(At(0)->PnPInfo().DeviceInstance, 2u);
  EXPECT_EQ(At(1)->PnPInfo().DeviceInstance, 1u);

  rec.Clear();
  controller->DeviceChange();
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(HidController, FailingEnumerationCountsEveryDeviceAsVanished) {
  StartWith({Interface(1), Interface(2)});
  THidDevice* kept = Claim(1);
  platform.SetEnumerationFails(true);
  platform.QueueNotice(kDbtDevNodesChanged, 0);
  platform.DispatchPending();
  EXPECT_EQ(rec.events, (Events{"unplug:2", "removal:2", "unplug:1", "removal:1", "change"}));
  ASSERT_EQ(controller->DeviceList().size(), 1u);
  EXPECT_EQ(At(0), kept);
}

struct BrokenCase {
  const char* name;
  InMemoryOpen open;
  bool attributesFail;
  const char* message;
};

class HidControllerBroken : public HidController, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(HidControllerBroken, InterfaceThatCannotBeBuiltEndsThePassAndLeavesTheListAlone) {
  StartWith({Interface(1), Interface(2)});
  InMemoryHidInterface broken = Interface(3);
  broken.Open = GetParam().open;
  broken.AttributesFail = GetParam().attributesFail;
  platform.Unplug(1);
  platform.Plug(broken);
  platform.Plug(Interface(4));

  try {
    platform.DispatchPending();
    FAIL() << "no EControllerError";
  } catch (const EControllerError& error) {
    EXPECT_EQ(error.Message(), GetParam().message);
  }
  EXPECT_TRUE(rec.events.empty());
  EXPECT_FALSE(controller->InDeviceChange());
  ASSERT_EQ(controller->DeviceList().size(), 2u);
  EXPECT_TRUE(At(0)->Plugged());
  EXPECT_EQ(platform.OpenHandles(), 0);

  // With an error handler installed, the front end is told instead; the
  // pass after the broken interface is gone goes through.
  std::vector<std::string> shown;
  auto show = [&](THidDeviceController*, const Exception& e) { shown.push_back(e.Message()); };
  controller->SetOnNoticeError(THidNoticeErrorEvent::Callable(&show));
  platform.DispatchPending();  // the two notices still queued
  EXPECT_EQ(shown, std::vector<std::string>(2, GetParam().message));
  EXPECT_EQ(controller->DeviceList().size(), 2u);
  platform.Unplug(3);
  platform.DispatchPending();
  EXPECT_EQ(rec.events, (Events{"unplug:1", "removal:1", "arrival:4", "change"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, HidControllerBroken,
                         ::testing::Values(BrokenCase{"CannotOpen", InMemoryOpen::Never, false, "Device cannot be opened"},
                                           BrokenCase{"CannotIdentify", InMemoryOpen::ReadWrite, true,
                                                      "Device cannot be identified"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HidController, EnumerateWalksPluggedDevicesUntilTheHandlerSaysStop) {
  StartWith({Interface(1), Interface(2), Interface(3)});
  EXPECT_EQ(controller->EnumerateDevices(), 3);
  EXPECT_EQ(rec.events, (Events{"enumerate:1@0", "enumerate:2@1", "enumerate:3@2"}));

  rec.Clear();
  rec.continueEnumerate = false;
  EXPECT_EQ(controller->EnumerateDevices(), 1);
  EXPECT_EQ(rec.events, Events{"enumerate:1@0"});

  // Without a handler the walk stops at the first plugged device.
  controller->SetOnEnumerate(THidEnumerateEvent());
  EXPECT_EQ(controller->EnumerateDevices(), 1);
}

TEST_F(HidController, EnumerateLeavesOnlyClaimedDevicesOpen) {
  StartWith({Interface(1, 0x16C0, 0x2AA6), Interface(2, 0x046D, 0xC077)});
  int opened = 0;
  auto handler = [&](THidDevice* dev, std::int32_t idx) {
    // Inside the handler the device is accessible: its serial number can be
    // read and its handle opened.
    EXPECT_TRUE(dev->InEvent());
    EXPECT_TRUE(dev->OpenDeviceHandle());
    ++opened;
    if (dev->Attributes().ProductID == 0x2AA6) {
      THidDevice* got = nullptr;
      EXPECT_TRUE(controller->ClaimByIndex(idx, got));
    }
    return true;
  };
  controller->SetOnEnumerate(THidEnumerateEvent::Callable(&handler));
  EXPECT_EQ(controller->EnumerateDevices(), 2);
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(At(0)->Claimed());
  EXPECT_TRUE(At(0)->DeviceHandleOpen());
  EXPECT_FALSE(At(0)->InEvent());
  EXPECT_FALSE(At(1)->DeviceHandleOpen());
  EXPECT_EQ(platform.OpenHandles(), 1);
}

TEST_F(HidController, ClaimByIndexRefusesBadIndexesAndClaimedDevices) {
  StartWith({Interface(1), Interface(2)});
  Claim(1);
  for (std::int32_t index : {-1, 2, 1}) {
    THidDevice* dev = At(0);  // not null before the call
    EXPECT_FALSE(controller->ClaimByIndex(index, dev)) << index;
    EXPECT_EQ(dev, nullptr) << index;
  }
}

TEST_F(HidController, ReleaseReturnsAPluggedDeviceToThePool) {
  StartWith({Interface(1)});
  THidDevice* dev = Claim(0);
  ASSERT_TRUE(dev->OpenDeviceHandle());
  controller->ReleaseDevice(dev);
  EXPECT_EQ(dev, nullptr);
  EXPECT_FALSE(At(0)->Claimed());
  EXPECT_FALSE(At(0)->DeviceHandleOpen());
  EXPECT_EQ(platform.OpenHandles(), 0);
  THidDevice* none = nullptr;
  controller->ReleaseDevice(none);  // nothing to do
  EXPECT_TRUE(Claim(0) != nullptr);
}

TEST_F(HidController, DestroyingAPluggedClaimedDeviceLeavesAnUnclaimedTwin) {
  StartWith({Interface(1), Interface(2)});
  auto onData = [](THidDevice*, std::uint8_t, const void*, std::uint16_t) {};
  controller->SetOnDeviceData(THidDataEvent::Callable(&onData));
  THidDevice* dev = Claim(1);
  dev->SetThreadSleepTime(250);
  delete dev;
  ASSERT_EQ(controller->DeviceList().size(), 2u);
  THidDevice* twin = At(1);
  EXPECT_NE(twin, nullptr);
  EXPECT_FALSE(twin->Claimed());
  EXPECT_TRUE(twin->Plugged());
  EXPECT_EQ(twin->PnPInfo().DeviceInstance, 2u);
  EXPECT_EQ(twin->ThreadSleepTime(), 250);
  EXPECT_TRUE(twin->DataHandler().SameRoutine(THidDataEvent::Callable(&onData)));
  EXPECT_TRUE(twin->UnplugHandler().IsSet());
  EXPECT_EQ(twin->ReadThread(), nullptr);

  // An unplugged one just leaves the list.
  THidDevice* gone = Claim(0);
  platform.Unplug(1);
  platform.DispatchPending();
  delete gone;
  ASSERT_EQ(controller->DeviceList().size(), 1u);
  EXPECT_EQ(At(0), twin);
}

TEST_F(HidController, DestroyingTheControllerLeavesClaimedDevicesWithTheApplication) {
  StartWith({Interface(1), Interface(2)});
  THidDevice* held = Claim(0);
  ASSERT_TRUE(held->OpenDeviceHandle());
  controller.reset();
  EXPECT_EQ(rec.events, Events{"unplug:1"});
  EXPECT_FALSE(held->Plugged());
  EXPECT_EQ(held->Controller(), nullptr);
  EXPECT_EQ(platform.OpenHandles(), 0);
  EXPECT_FALSE(platform.LibrariesBound());
  EXPECT_FALSE(platform.Notifying());
  delete held;  // detached: no list to touch
}

TEST_F(HidController, WithoutLibrariesTheControllerIsInert) {
  controller.reset();
  platform.DispatchPending();  // the old controller's notice goes nowhere
  platform.Plug(Interface(1));
  Build(false);
  EXPECT_FALSE(controller->HidLibraryBound());
  EXPECT_EQ(platform.DispatchPending(), 0);
  controller->DeviceChange();
  EXPECT_TRUE(controller->DeviceList().empty());
  EXPECT_EQ(platform.CallCount("ListInterfaces"), 0u);
}

TEST_F(HidController, DevThreadSleepTimeMovesOnlyDevicesThatFollowedIt) {
  StartWith({Interface(1), Interface(2)});
  At(1)->SetThreadSleepTime(300);
  controller->SetDevThreadSleepTime(5);
  EXPECT_EQ(controller->DevThreadSleepTime(), 5);
  EXPECT_EQ(At(0)->ThreadSleepTime(), 100);  // 5 is out of the device's range
  controller->SetDevThreadSleepTime(100);
  controller->SetDevThreadSleepTime(200);
  EXPECT_EQ(At(0)->ThreadSleepTime(), 200);
  EXPECT_EQ(At(1)->ThreadSleepTime(), 300);
}

TEST_F(HidController, HandlerPropertiesFollowDevicesThatCarriedThePreviousOne) {
  StartWith({Interface(1), Interface(2)});
  Recorder other;
  auto errors = [](THidDevice*, std::uint32_t) {};
  controller->SetOnDeviceDataError(THidDataErrorEvent::Callable(&errors));
  EXPECT_TRUE(At(0)->DataErrorHandler().IsSet());

  // A device given its own handler keeps it when the controller's changes.
  At(1)->SetUnplugHandler(THidPlugEvent::Bind<&Recorder::Arrival>(&other));
  controller->SetOnDeviceUnplug(THidPlugEvent::Bind<&Recorder::Removal>(&other));
  EXPECT_EQ(At(0)->UnplugHandler().Object(), &other);
  EXPECT_TRUE(At(0)->UnplugHandler().SameRoutine(THidPlugEvent::Bind<&Recorder::Removal>(&other)));
  EXPECT_TRUE(At(1)->UnplugHandler().SameRoutine(THidPlugEvent::Bind<&Recorder::Arrival>(&other)));

  // New devices take OnDeviceUnplug and OnDeviceData, never OnDeviceDataError.
  platform.Plug(Interface(3));
  platform.DispatchPending();
  EXPECT_TRUE(At(2)->UnplugHandler().SameRoutine(THidPlugEvent::Bind<&Recorder::Removal>(&other)));
  EXPECT_FALSE(At(2)->DataErrorHandler().IsSet());
}


// A device is the one already listed only when its instance number and its
// path both agree; instance numbers may be handed out again to another device.
struct IdentityCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, const char*>> before;  // instance, path
  std::vector<std::pair<std::uint32_t, const char*>> after;
  Events events;
  std::vector<std::string> listedPaths;
};

class HidControllerIdentity : public HidController, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(HidControllerIdentity, DeviceIsKnownOnlyByInstanceAndPathTogether) {
  auto make = [](std::uint32_t instance, const char* path) {
    InMemoryHidInterface itf = Interface(instance);
    itf.Path = path;
    return itf;
  };
  std::vector<InMemoryHidInterface> before;
  for (const auto& [instance, path] : GetParam().before) before.push_back(make(instance, path));
  StartWith(before);
  for (const auto& [instance, path] : GetParam().before) platform.Unplug(instance);
  for (const auto& [instance, path] : GetParam().after) platform.Plug(make(instance, path));
  platform.DispatchPending();

  EXPECT_EQ(rec.events, GetParam().events);
  std::vector<std::string> paths;
  for (THidDevice* dev : controller->DeviceList()) paths.push_back(dev->PnPInfo().DevicePath);
  EXPECT_EQ(paths, GetParam().listedPaths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HidControllerIdentity,
    ::testing::Values(
        // Nothing changed: same numbers, same paths.
        IdentityCase{"Unchanged", {{0, "mouse"}, {1, "kbd"}}, {{0, "mouse"}, {1, "kbd"}}, {}, {"mouse", "kbd"}},
        // Enumeration numbered afresh: the gauge plugged in takes the mouse's
        // number 0 and the mouse moves to 1. Both are announced, the gauge
        // among them.
        IdentityCase{"RenumberedOnPlug",
                     {{0, "mouse"}},
                     {{0, "gauge"}, {1, "mouse"}},
                     {"unplug:0", "removal:0", "arrival:0", "arrival:1", "change"},
                     {"gauge", "mouse"}},
        // One gauge swapped for another between two passes, the number reused.
        IdentityCase{"InstanceReusedBySwap",
                     {{5, "gauge-a"}},
                     {{5, "gauge-b"}},
                     {"unplug:5", "removal:5", "arrival:5", "change"},
                     {"gauge-b"}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ovg::test
