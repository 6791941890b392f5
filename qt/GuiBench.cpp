// ovg_gui_bench: the Linux window's start-up, memory and idle figures, on
// whatever display Qt is given (offscreen, or Xvfb under xvfb-run). The
// window is the real one, assembled as the program does, over the in-memory
// HID platform with one simulated gauge that needs both images.
//
//   start      from the process's start to the first paint of the window
//              with the gauge listed
//   memory     resident set size after an update of both images
//   idle       processor time the process uses in 10 s of an idle window
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "qt/GuiProgram.h"
#include "sim/SimulatedGauge.h"

namespace {

double SecondsSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Field 22 of /proc/self/stat: when the process started, in clock ticks since boot.
double ProcessStartSinceBoot() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ResidentKilobytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The first paint of the window once the list holds a gauge.
class PaintWatch final : public QObject {
 public:
  PaintWatch(QWidget& window, QComboBox& list) : list_(list) { window.installEventFilter(this); }
  double PaintedAt() const { return paintedAt_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && paintedAt_ == 0 && list_.count() > 0) paintedAt_ = SecondsSinceBoot();
    return false;
  }

 private:
  QComboBox& list_;
  double paintedAt_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const double started = ProcessStartSinceBoot();
  QApplication application(argc, argv);
  ovg::InMemoryHidPlatform hid;
  ovg::SimulatedGauge gauge(u"OVG-BENCH-1");
  ovg::SimulatedGauge::MakeNeedingBothImages(gauge);
  ovg::InMemoryHidInterface itf;
  itf.Instance = 1;
  itf.Path = "/dev/hidraw0";
  itf.VendorID = ovg::gauge::kVendorId;
  itf.ProductID = ovg::gauge::kProductId;
  itf.SerialUnits = gauge.SerialNumber();
  itf.Backend = &gauge;
  hid.Plug(itf);

  ovg::qt::GuiProgram program(hid);
  program.Platform().SetOnPump([&hid] { hid.DispatchPending(); });
  auto& list = *static_cast<QComboBox*>(program.Window().Control(ovg::ui::kIdCbDevices));
  PaintWatch watch(program.Window(), list);
  program.Start();
  // The notices wait for the event loop, as the socket notifiers deliver them.
  QTimer::singleShot(0, [&hid] { hid.DispatchPending(); });
  QTimer::singleShot(2000, &application, &QCoreApplication::quit);
  QApplication::exec();
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("start to painted window with the gauge listed: %.0f ms\n", (watch.PaintedAt() - started) * 1000);

  auto& start = *static_cast<QPushButton*>(program.Window().Control(ovg::ui::kIdButStart));
  if (!start.isEnabled()) {
    std::fprintf(stderr, "the gauge was not identified\n");
    return 1;
  }
  start.click();
  const bool written = gauge.HoldsBios(ovg::CarriedImageBytes(ovg::CarriedImage::Bios)) &&
                       gauge.HoldsDataFlash(ovg::CarriedImageBytes(ovg::CarriedImage::Flash));
  std::printf("update of both images: %s\n", written ? "done" : "FAILED");
  std::printf("resident memory after the update: %.1f MB\n", static_cast<double>(ResidentKilobytes()) / 1024);

  const double cpuBefore = CpuSeconds();
  QTimer::singleShot(10000, &application, &QCoreApplication::quit);
  QApplication::exec();
  std::printf("processor time in 10 s of an idle window: %.0f ms\n", (CpuSeconds() - cpuBefore) * 1000);
  return written ? 0 : 1;
}
