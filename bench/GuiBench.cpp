// ovg_gui_bench: the Linux window's start-up, memory and idle figures, on
// whatever display Qt is given (offscreen, Xvfb under xvfb-run, Wayland
// under tests/qt/under-weston.sh; bench/gui-bench.sh runs all three). The
// window is the real one, assembled and prepared for the display as the
// program does, over the in-memory HID platform with one simulated gauge
// that needs both images.
//
//   start      from the process's start to the first paint of the window
//              with the gauge listed, and the graphics libraries (EGL's
//              vendor, Mesa, LLVM) mapped into the process by then
//   memory     resident set size after an update of both images
//   idle       processor time the process uses in 10 s of an idle window
//
// Each figure is printed only if the window is open and shown when it is
// taken; otherwise the bench says so and ends with status 1. The waits run
// in event loops of their own, never by quitting the application, which in
// Qt 6 also closes every window. --close-before start|update|idle closes the
// window at that point, to see the check refuse; --stop-after start ends
// after the first figure.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "front/qt/GuiProgram.h"
#include "front/qt/SharedMemoryBuffers.h"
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

// The libraries of a GL stack mapped into this process, by file name.
// libglvnd's libEGL.so.1 is not among them: Qt's GUI library links that
// small dispatcher on every display, and it loads a vendor only when asked.
std::string GraphicsLibrariesMapped() {
  static const char* const kStack[] = {"libEGL_mesa", "libGLX_mesa", "/dri/", "libgallium", "libLLVM",
                                       "libgbm",      "libglapi",    "libwayland-egl"};
  std::set<std::string> found;
  std::ifstream in("/proc/self/maps");
  for (std::string line; std::getline(in, line);) {
    const std::size_t path = line.find('/');
    if (path == std::string::npos) continue;
    for (const char* name : kStack) {
      if (line.find(name, path) != std::string::npos) found.insert(line.substr(line.rfind('/') + 1));
    }
  }
  std::string list;
  for (const std::string& name : found) list += (list.empty() ? "" : " ") + name;
  return list.empty() ? "none" : list;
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

// The events of `ms` milliseconds, in a loop of their own.
void RunEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A figure of a window that is closed, hidden or never shown measures
// something else: none is printed for it.
bool WindowShown(ovg::qt::MainWindow& window, const char* figure) {
  const QWindow* handle = window.windowHandle();
  const bool shown = !window.Destroyed() && window.isVisible() && !window.isMinimized() && handle != nullptr &&
                     handle->isExposed();
  if (!shown) {
    std::fprintf(stderr, "ovg_gui_bench: the window is not shown when its %s would be measured; no figure\n",
                 figure);
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  const double started = ProcessStartSinceBoot();
  ovg::qt::UseSharedMemoryBuffersOnly();
  QApplication application(argc, argv);
  std::string closeBefore, stopAfter;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--close-before") == 0) closeBefore = argv[i + 1];
    if (std::strcmp(argv[i], "--stop-after") == 0) stopAfter = argv[i + 1];
  }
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
  ovg::qt::MainWindow& window = program.Window();
  auto& list = *static_cast<QComboBox*>(window.Control(ovg::ui::kIdCbDevices));
  PaintWatch watch(window, list);
  program.Start();
  // The notices wait for the event loop, as the socket notifiers deliver them.
  QTimer::singleShot(0, [&hid] { hid.DispatchPending(); });
  const auto closeIf = [&](const char* point) {
    if (closeBefore == point) window.close();
  };
  RunEventsFor(2000);
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  closeIf("start");
  if (!WindowShown(window, "start") || watch.PaintedAt() == 0) return 1;
  std::printf("start to painted window with the gauge listed: %.0f ms\n", (watch.PaintedAt() - started) * 1000);
  std::printf("graphics libraries mapped: %s\n", GraphicsLibrariesMapped().c_str());
  if (stopAfter == "start") return 0;

  auto& start = *static_cast<QPushButton*>(window.Control(ovg::ui::kIdButStart));
  if (!start.isEnabled()) {
    std::fprintf(stderr, "the gauge was not identified\n");
    return 1;
  }
  start.click();
  const bool written = gauge.HoldsBios(ovg::CarriedImageBytes(ovg::CarriedImage::Bios)) &&
                       gauge.HoldsDataFlash(ovg::CarriedImageBytes(ovg::CarriedImage::Flash));
  std::printf("update of both images: %s\n", written ? "done" : "FAILED");
  closeIf("update");
  if (!WindowShown(window, "memory after the update")) return 1;
  std::printf("resident memory after the update: %.1f MB\n", static_cast<double>(ResidentKilobytes()) / 1024);

  const double cpuBefore = CpuSeconds();
  closeIf("idle");
  RunEventsFor(10000);
  const double idleCpu = CpuSeconds() - cpuBefore;
  if (!WindowShown(window, "idle processor time")) return 1;
  std::printf("processor time in 10 s of an idle window: %.0f ms\n", idleCpu * 1000);
  return written ? 0 : 1;
}
