/*
 * Exercises THidDevice through the in-memory platform: serial-number queries and their caching,
 * feature reports that need a claimed device, a query-only open, the thread sleep time's range,
 * and the read thread. Each test lists interfaces with StartWith and claims one with Claim, and
 * most check the platform's recorded calls after ClearCalls. Read threads hand their reports and
 * errors to the HidCallQueue, and PumpUntil serves it, so handlers run on the test's thread.
 * TearDown releases every device still claimed.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "HidFixture.h"

namespace ovg::test {
namespace {

// The device end of feature reports: remembers what was set and answers a
// get with a fixed reply.
class EchoBackend : public FeatureReportDevice {
 public:
  // Fills every byte, byte 0 included, with 0xA0 plus its index, so a 5-byte buffer reads A0 A1 A2
  // A3 A4 and a test can see the report ID was overwritten. The call is counted even when answer
  // is false, in which case the buffer is left as it was.
  bool GetFeature(void* buffer, std::int32_t length) override {
    ++gets;
    if (!answer) return false;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::int32_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    return true;
  }
  // Keeps exactly length bytes, so a test can compare the whole report that was sent, and gives
  // answer as the outcome whatever the bytes were.
  bool SetFeature(void* buffer, std::int32_t length) override {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    last.assign(bytes, bytes + length);
    return answer;
  }
  bool answer = true;
  // Stays 0 while no call has reached this backend, which shows that an unclaimed device refused
  // on its own.
  int gets = 0;
  std::vector<std::uint8_t> last;
};

class HidDevice : public HidFixture {
 protected:
  void TearDown() override {
    if (!controller) return;
    // Walks a copy because releasing a device can change the controller's list, as releasing an
    // unplugged device empties it in ReadThatCannotStartIsReportedAgainAndAgain.
    for (THidDevice* dev : std::vector<THidDevice*>(controller->DeviceList())) {
      if (dev->Claimed()) controller->ReleaseDevice(dev);
    }
  }

  // One interface, listed, claimed.
  THidDevice* ClaimOnly(const InMemoryHidInterface& itf) {
    StartWith({itf});
    return Claim(0);
  }
};

// One serial case: the units the device reports, its language list, whether the serial query
// fails, and the serial the device should then give.
struct SerialCase {
  const char* name;
  std::u16string serial;
  std::u16string languages;
  bool serialFails;
  std::u16string expected;
};

class HidDeviceSerial : public HidDevice, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(HidDeviceSerial, SerialNumberIsRejectedWhenItRepeatsTheLanguageList) {
  InMemoryHidInterface itf = Interface(1);
  itf.SerialUnits = GetParam().serial;
  itf.LanguageIds = GetParam().languages;
  itf.SerialFails = GetParam().serialFails;
  THidDevice* dev = ClaimOnly(itf);
  EXPECT_EQ(dev->SerialNumber(), GetParam().expected);
  // The handle opened for the query is closed again.
  EXPECT_FALSE(dev->DeviceHandleOpen());
}

// 254 units fill the serial buffer with no terminator and are still taken whole, while 300 units
// come back cut to 254.
const std::u16string kFull254(254, u'7');

INSTANTIATE_TEST_SUITE_P(
    Cases, HidDeviceSerial,
    ::testing::Values(SerialCase{"Plain", u"ABC123", u"\u0409", false, u"ABC123"},
                      SerialCase{"EqualsLanguageList", u"\u0409", u"\u0409", false, u""},
                      SerialCase{"StartsLikeLanguageListButLonger", u"\u0409X", u"\u0409", false, u""},
                      SerialCase{"DiffersInFirstUnit", u"\u0407\u0409", u"\u0409\u0407", false, u"\u0407\u0409"},
                      SerialCase{"Full254UnitsWithoutTerminator", kFull254, u"\u0409", false, kFull254},
                      SerialCase{"Longer than the buffer", std::u16string(300, u'8'), u"\u0409", false,
                                 std::u16string(254, u'8')},
                      SerialCase{"NoLanguageList", u"ABC123", u"", false, u""},
                      SerialCase{"SerialQueryFails", u"ABC123", u"\u0409", true, u""}),
    [](const auto& param) {
      // gtest accepts only letters, digits and underscores in a test name, so "Longer than the
      // buffer" becomes "Longer_than_the_buffer".
      std::string name = param.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST_F(HidDevice, AcceptedSerialNumberIsCachedEvenAfterUnplug) {
  THidDevice* dev = ClaimOnly(Interface(1));
  EXPECT_EQ(dev->SerialNumber(), u"SN1");
  platform.Unplug(1);
  platform.DispatchPending();
  platform.ClearCalls();
  EXPECT_EQ(dev->SerialNumber(), u"SN1");
  // No platform call at all: the accepted serial is answered from the cache, with no open of the
  // unplugged device.
  EXPECT_EQ(platform.CallCount(), 0u);
}

TEST_F(HidDevice, RejectedSerialNumberIsAskedForAgainUntilUnplugged) {
  InMemoryHidInterface itf = Interface(1);
  itf.SerialUnits = u"\u0409";
  THidDevice* dev = ClaimOnly(itf);
  EXPECT_EQ(dev->SerialNumber(), u"");
  EXPECT_EQ(dev->SerialNumber(), u"");
  // A rejected serial is not cached, so each read asks the platform again, two reads giving two
  // calls.
  EXPECT_EQ(platform.CallCount("GetSerialNumberString"), 2u);

  platform.Unplug(1);
  platform.DispatchPending();
  platform.ClearCalls();
  EXPECT_EQ(dev->SerialNumber(), u"");
  // Once unplugged, the rejected serial gives "" without asking the platform.
  EXPECT_EQ(platform.CallCount(), 0u);
}

TEST_F(HidDevice, FeatureCallsNeedAClaimedOrHandledDevice) {
  EchoBackend backend;
  InMemoryHidInterface itf = Interface(1);
  itf.Backend = &backend;
  StartWith({itf});
  THidDevice* dev = At(0);
  platform.ClearCalls();
  std::array<std::uint8_t, 8> report{2, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_FALSE(dev->GetFeature(report.data(), 8));
  EXPECT_FALSE(dev->SetFeature(report.data(), 8));
  EXPECT_EQ(dev->SerialNumber(), u"");
  // A listed but unclaimed device refuses feature and serial calls before it touches the platform.
  EXPECT_EQ(platform.CallCount(), 0u);
  EXPECT_EQ(backend.gets, 0);

  dev = Claim(0);
  EXPECT_TRUE(dev->SetFeature(report.data(), 8));
  EXPECT_EQ(backend.last, std::vector<std::uint8_t>(report.begin(), report.end()));
  // Byte 0 holds 3 before the call and 0xA0 afterwards, which shows the reply is copied from byte
  // 0 rather than after the ID.
  std::array<std::uint8_t, 5> status{3, 0, 0, 0, 0};
  EXPECT_TRUE(dev->GetFeature(status.data(), 5));
  // The reply lands unchanged from byte 0 on.
  EXPECT_EQ(status, (std::array<std::uint8_t, 5>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));
  EXPECT_TRUE(dev->DeviceHandleOpen());
  EXPECT_EQ(platform.CallCount("Open"), 1u);  // opened once, kept open

  backend.answer = false;
  EXPECT_FALSE(dev->GetFeature(status.data(), 5));
  // answer is back to true so that the next failure can come only from the unplug.
  backend.answer = true;
  platform.Unplug(1);
  EXPECT_FALSE(dev->GetFeature(status.data(), 5));  // the handle no longer reaches a device
}

TEST_F(HidDevice, QueryOnlyInterfaceStillBecomesADeviceWithoutAReadThread) {
  EchoBackend backend;
  InMemoryHidInterface itf = Interface(1, 0x046D, 0xC31C);
  itf.Open = InMemoryOpen::QueryOnly;
  itf.Backend = &backend;
  // A data handler is set so that the missing read thread is due to the query-only access, not to
  // a missing handler.
  auto onData = [](THidDevice*, std::uint8_t, const void*, std::uint16_t) {};
  controller->SetOnDeviceData(THidDataEvent::Callable(&onData));
  THidDevice* dev = ClaimOnly(itf);
  EXPECT_FALSE(dev->HasReadWriteAccess());
  EXPECT_EQ(dev->Attributes().ProductID, 0xC31C);
  EXPECT_EQ(dev->ReadThread(), nullptr);
  platform.ClearCalls();
  std::array<std::uint8_t, 8> report{2};
  EXPECT_TRUE(dev->GetFeature(report.data(), 8));
  // The recorded calls show a full open tried first, then the query-only open, then the request.
  EXPECT_EQ(platform.Calls(), (std::vector<std::string>{"Open", "OpenQueryOnly", "GetFeature"}));
}

TEST_F(HidDevice, ThreadSleepTimeKeepsItsRange) {
  StartWith({Interface(1)});
  struct Case {
    std::int32_t value;
    std::int32_t expected;
  };
  // 9 becomes 100, 10 and 10000 stay as given, and both 10001 and -5 become 10000.
  for (Case c : {Case{9, 100}, Case{10, 10}, Case{10000, 10000}, Case{10001, 10000}, Case{-5, 10000}}) {
    At(0)->SetThreadSleepTime(c.value);
    EXPECT_EQ(At(0)->ThreadSleepTime(), c.expected) << c.value;
  }
}

// Collects what the read thread hands over, on the test's thread.
struct DataSink {
  std::vector<std::vector<std::uint8_t>> reports;  // ID byte, then the data
  std::vector<std::uint32_t> errors;
  // Where Data last ran, compared with the test's thread to show delivery went through the served
  // queue.
  std::thread::id thread;
  bool raise = false;
  void Data(THidDevice*, std::uint8_t id, const void* data, std::uint16_t size) {
    thread = std::this_thread::get_id();
    std::vector<std::uint8_t> r{id};
    auto* bytes = static_cast<const std::uint8_t*>(data);
    r.insert(r.end(), bytes, bytes + size);
    reports.push_back(r);
    // Throws only after recording, so the report that ends the thread is still counted.
    if (raise) throw Exception("handler failed");
  }
  void Error(THidDevice*, std::uint32_t code) { errors.push_back(code); }
};

class HidDeviceRead : public HidDevice {
 protected:
  THidDevice* ClaimReading(InMemoryHidInterface itf, std::uint32_t readStartError = 0) {
    // The data handler is in place before the device is listed and claimed, so the claim starts
    // its read thread.
    controller->SetOnDeviceData(THidDataEvent::Bind<&DataSink::Data>(&sink));
    StartWith({itf});
    // The error is set per instance before Claim, so the thread's first read already fails.
    platform.SetReadStartError(itf.Instance, readStartError);
    THidDevice* dev = Claim(0);
    // New devices do not take OnDeviceDataError; setting it reaches the
    // devices already listed.
    controller->SetOnDeviceDataError(THidDataErrorEvent::Bind<&DataSink::Error>(&sink));
    // 10 is the smallest sleep time kept as given, which keeps the read loop quick.
    dev->SetThreadSleepTime(10);
    return dev;
  }
  DataSink sink;
};

TEST_F(HidDeviceRead, ReportsReachTheHandlerOnTheOwningThread) {
  THidDevice* dev = ClaimReading(Interface(1));
  ASSERT_NE(dev->ReadThread(), nullptr);
  // Queued reports pass through the read thread one at a time. With InputReportLength 9, four
  // bytes give ID 0x05 and three data bytes, and eleven bytes are cut to nine: ID 0x00 and data 1
  // to 8.
  platform.QueueInputReport(1, {});                     // a zero-length read delivers nothing
  platform.QueueInputReport(1, {0x05, 0x11, 0x22, 0x33});  // k bytes give Size k-1
  platform.QueueInputReport(1, {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // cut to the report length
  ASSERT_TRUE(PumpUntil([&] { return sink.reports.size() == 2; }));
  EXPECT_EQ(sink.reports[0], (std::vector<std::uint8_t>{0x05, 0x11, 0x22, 0x33}));
  EXPECT_EQ(sink.reports[1], (std::vector<std::uint8_t>{0x00, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(sink.thread, std::this_thread::get_id());
  EXPECT_TRUE(sink.errors.empty());

  controller->ReleaseDevice(dev);
  // Releasing stops the thread and closes the device's one handle.
  EXPECT_EQ(platform.OpenHandles(), 0);
}

TEST_F(HidDeviceRead, ReadThatCannotStartIsReportedAgainAndAgain) {
  // The error is in place before the thread starts: a read that did start
  // would stay pending and never report anything.
  THidDevice* dev = ClaimReading(Interface(1), 31);
  // Three errors or more show that the failed start is reported on each pass, not once.
  ASSERT_TRUE(PumpUntil([&] { return sink.errors.size() >= 3; }));
  EXPECT_EQ(sink.errors[0], 31u);
  // The start error is cleared so that later errors come from the unplug alone.
  platform.SetReadStartError(1, 0);

  // After the device vanished, the thread keeps reporting until released.
  sink.errors.clear();
  platform.Unplug(1);
  platform.DispatchPending();
  EXPECT_FALSE(dev->Plugged());
  ASSERT_TRUE(PumpUntil([&] { return sink.errors.size() >= 2; }));
  EXPECT_EQ(sink.errors.back(), kErrorDeviceNotConnected);
  controller->ReleaseDevice(dev);
  // Releasing the unplugged device also removes it from the list.
  EXPECT_TRUE(controller->DeviceList().empty());
}

TEST_F(HidDeviceRead, HandlerThatRaisesEndsTheThread) {
  THidDevice* dev = ClaimReading(Interface(1));
  sink.raise = true;
  platform.QueueInputReport(1, {0x01, 0xAA});
  ASSERT_TRUE(PumpUntil([&] { return dev->ReadThread()->Finished(); }));
  EXPECT_EQ(sink.reports.size(), 1u);
  // The ended thread stays until the device stops it; nothing else arrives.
  platform.QueueInputReport(1, {0x01, 0xBB});
  // The 50 ms service gives any live thread time to deliver, so no second report shows that the
  // thread has ended.
  queue.ServePending(50);
  EXPECT_EQ(sink.reports.size(), 1u);
  EXPECT_NE(dev->ReadThread(), nullptr);
  // Until StopReadThread, the finished thread stays attached to the device.
  dev->StopReadThread();
  EXPECT_EQ(dev->ReadThread(), nullptr);
}

TEST_F(HidDeviceRead, ClearingOnDeviceDataStopsTheThreadsAndSettingItStartsThem) {
  THidDevice* dev = ClaimReading(Interface(1));
  ASSERT_NE(dev->ReadThread(), nullptr);
  // An empty event clears the handler on the listed devices and stops their threads.
  controller->SetOnDeviceData(THidDataEvent());
  EXPECT_EQ(dev->ReadThread(), nullptr);
  EXPECT_FALSE(dev->DataHandler().IsSet());
  controller->SetOnDeviceData(THidDataEvent::Bind<&DataSink::Data>(&sink));
  ASSERT_NE(dev->ReadThread(), nullptr);
  platform.QueueInputReport(1, {0x02, 0x42});
  ASSERT_TRUE(PumpUntil([&] { return sink.reports.size() == 1; }));
}

TEST_F(HidDeviceRead, StopWhileTheThreadWaitsForTheOwnerDoesNotDeadlock) {
  // The release must come while the thread is blocked in a delivery the
  // test has not served: the queue's wake call says one is waiting.
  // Shared, as the thread may outlive this body when the wait fails.
  auto delivering = std::make_shared<std::atomic<bool>>(false);
  queue.SetWake([delivering] { *delivering = true; });
  THidDevice* dev = ClaimReading(Interface(1), 31);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!*delivering && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(*delivering);
  controller->ReleaseDevice(dev);
  // The test expects the waiting error delivery to have reached the handler by the end of the
  // release.
  EXPECT_FALSE(sink.errors.empty());
  EXPECT_EQ(platform.OpenHandles(), 0);
}

}  // namespace
}  // namespace ovg::test
