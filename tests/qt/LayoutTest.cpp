// The Linux window at the display scale Qt runs at (CTest runs this once
// each at device-pixel ratios 1, 1.5 and 2, that is 96, 144 and 192 dpi):
// the window and every control take the 96-dpi design scaled to the display,
// no text is cut, and the lamp is drawn at the display's own pixels. With
// OVG_QT_SCREENSHOT_DIR set, the window is also photographed there without
// gauge, with a gauge identified and during an update.
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>

#include <cmath>
#include <cstdlib>

#include "front/qt/LedWidget.h"
#include "front/qt/ProgressWidget.h"
#include "front/qt/SpinEditWidget.h"
#include "support/CarriedFigures.h"
#include "support/MainDesignPlaces.h"
#include "tests/qt/WindowFixture.h"
#include "ui/Dpi.h"

namespace ovg::test {
namespace {

using namespace ovg::ui;

class QtLayoutTest : public WindowFixture {
 protected:
  int Dpi() { return static_cast<int>(std::lround(kDesignDpi * Window().devicePixelRatioF())); }
  int S(int design) { return ScaleToDpi(design, Dpi()); }
  int Device(int logical) { return static_cast<int>(std::lround(logical * Window().devicePixelRatioF())); }

  // Pictures under another platform than the offscreen one are named by it.
  static std::string PlatformTag() {
    const QString platform = QGuiApplication::platformName();
    return platform == QStringLiteral("offscreen") ? std::string() : platform.toStdString() + "-";
  }

  void Photograph(const std::string& state) {
    const char* dir = std::getenv("OVG_QT_SCREENSHOT_DIR");
    const QImage shot = Window().grab().toImage();
    EXPECT_NEAR(shot.width(), S(MainWindowDesign::kClientWidth), 1) << state;
    if (dir == nullptr || *dir == '\0') return;
    const std::string file = std::string(dir) + "/screenshot-linux-" + PlatformTag() + state + "-" +
                             std::to_string(Dpi()) + "dpi.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(file))) << file;
  }
};

TEST_F(QtLayoutTest, TheDisplayRunsAtTheScaleAndOnThePlatformCTestAskedFor) {
  const char* dpi = std::getenv("OVG_QT_DPI");
  const char* platform = std::getenv("OVG_QT_EXPECTED_PLATFORM");
  if ((dpi == nullptr || *dpi == '\0') && (platform == nullptr || *platform == '\0')) {
    GTEST_SKIP() << "neither OVG_QT_DPI nor OVG_QT_EXPECTED_PLATFORM is set: no scale or platform was asked for "
                    "(CTest sets them for each run)";
  }
  Start();
  if (dpi != nullptr && *dpi != '\0') {
    EXPECT_EQ(Dpi(), std::atoi(dpi));
  }
  if (platform != nullptr && *platform != '\0') {
    EXPECT_EQ(QGuiApplication::platformName().toStdString(), platform);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window()))
        << "the compositor never showed the window";
  }
}

TEST_F(QtLayoutTest, WindowAndControlsTakeTheDesignScaledToTheDisplay) {
  Start();
  EXPECT_NEAR(Device(Window().width()), S(MainWindowDesign::kClientWidth), 1);
  EXPECT_NEAR(Device(Window().height()), S(MainWindowDesign::kClientHeight), 1);
  EXPECT_EQ(Window().minimumSize(), Window().maximumSize()) << "the window can be resized";
  EXPECT_FALSE(Window().windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(Window().windowFlags() & Qt::WindowCloseButtonHint);
  for (const DesignPlace& place : kMainDesignPlaces) {
    SCOPED_TRACE(::testing::Message() << "control " << place.id << " at " << Dpi() << " dpi");
    QWidget* control = Window().Control(place.id);
    ASSERT_NE(control, nullptr);
    const QRect r = control->geometry();
    EXPECT_NEAR(Device(r.left()), S(place.left), 1);
    EXPECT_NEAR(Device(r.top()), S(place.top), 1);
    if (place.mayGrow) {
      EXPECT_GE(Device(r.width()), S(place.width) - 1);
    } else {
      EXPECT_NEAR(Device(r.width()), S(place.width), 1);
    }
    if (place.height >= 0) {
      EXPECT_NEAR(Device(r.height()), S(place.height), 1);
    }
  }
  // The progress bar fills its panel's height less the margins.
  const QWidget& statusBar = *Window().Control(kIdSBar);
  EXPECT_EQ(Window().Bar().height(), statusBar.height() - MainWindowDesign::kHostedHeightLess);
  EXPECT_EQ(statusBar.geometry().bottom() + 1, Window().height());
}

// The lamp's picture is made at the display's pixels, not stretched: its
// centre row has lamp colour nearly from edge to edge.
TEST_F(QtLayoutTest, TheLampIsDrawnAtTheDisplaysOwnPixels) {
  Start();
  const QImage shot = Window().grab().toImage();
  EXPECT_EQ(Window().Lamp().PictureSide(), Device(Window().Lamp().width()));
  const QPoint corner = Window().Lamp().mapTo(&Window(), QPoint(0, 0));
  const int y = Device(corner.y()) + Device(Window().Lamp().height()) / 2;
  int coloured = 0, opaque = 0;
  for (int x = Device(corner.x()); x < Device(corner.x() + Window().Lamp().width()); ++x) {
    const QColor c = shot.pixelColor(x, y);
    if (c.red() > c.green() + 60 || c.green() > c.red() + 60) ++coloured;
    // On a display whose windows have an alpha channel (Wayland) the
    // picture must cover what is behind it.
    if (c.alpha() == 255) ++opaque;
  }
  EXPECT_GE(coloured, S(9)) << "lamp pixels on its centre row";
  EXPECT_EQ(opaque, Device(Window().Lamp().width())) << "see-through lamp pixels on its centre row";
}

// The contrast field's arrows keep their size on the screen: 5 x 3 pixels at
// 96 dpi, about half as many again at 144 and twice as many at 192.
TEST_F(QtLayoutTest, TheContrastArrowsGrowWithTheDisplay) {
  Start();
  const QImage shot = Window().grab().toImage();
  QWidget& button = Window().Spin().Button();
  const QPoint corner = button.mapTo(&Window(), QPoint(0, 0));
  const int side = Device(button.width());
  const QRgb ink = Window().Spin().palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
  // The up arrow: the ink in the button's upper-left half.
  int top = side, bottom = -1, left = side, right = -1;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x + y < side; ++x) {
      if ((shot.pixel(Device(corner.x()) + x, Device(corner.y()) + y) & 0xFFFFFF) != ink) continue;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  ASSERT_GE(bottom, 0) << "no arrow in the up half";
  const int rows = bottom - top + 1;
  EXPECT_NEAR(rows, 3.0 * Dpi() / kDesignDpi, 1.0) << "arrow rows at " << Dpi() << " dpi";
  EXPECT_EQ(right - left + 1, 2 * rows - 1) << "arrow width at " << Dpi() << " dpi";
}

// Every label, check box, button and group box shows its text whole, in its
// own font: with the widest texts a gauge gives ("NO BIOS", "NO DATA") too.
TEST_F(QtLayoutTest, NoTextIsCutOff) {
  SimulatedGauge& blank = AddGauge(u"OVG-BLANK", 1);
  blank.EraseDataFlash();
  SimulatedGauge::MakeNeedingBothImages(blank);
  Plug(1);
  Start();
  const std::vector<std::pair<MainControlId, std::vector<std::string>>> extraTexts = {
      {kIdLabSDBoot, {"---"}},
      {kIdLabSDBios, {"NO BIOS", Carried().BiosLabel()}},
      {kIdLabSDDb, {"NO DATA", Carried().DatabaseLabel()}},
  };
  for (const MainControlSpec& spec : MainLayout()) {
    QWidget* control = Window().Control(spec.id);
    ASSERT_NE(control, nullptr);
    std::vector<QString> texts;
    int reserved = 0;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      texts.push_back(label->text());
      for (const auto& [id, more] : extraTexts) {
        if (id == spec.id) {
          for (const std::string& text : more) texts.push_back(QString::fromStdString(text));
        }
      }
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
      texts.push_back(box->text());
      QStyleOptionButton option;
      option.initFrom(box);
      reserved = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
                 box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      texts.push_back(button->text());
      reserved = 4;  // the button's edges
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
      texts.push_back(group->title());
      reserved = 16;  // the frame's indent on both sides
    } else {
      continue;
    }
    const QFontMetricsF metrics(control->font(), control);
    for (const QString& text : texts) {
      SCOPED_TRACE(::testing::Message() << "\"" << text.toStdString() << "\" in control " << spec.id << " at "
                                        << Dpi() << " dpi");
      EXPECT_LE(std::ceil(metrics.horizontalAdvance(text)) + reserved, control->width());
      EXPECT_LE(std::ceil(metrics.height()), control->height() + 2);
    }
  }
}

TEST_F(QtLayoutTest, ScreenshotsWithoutGaugeIdentifiedAndUpdating) {
  SimulatedGauge& gauge = AddGauge(u"OVG-0042", 1);
  SimulatedGauge::MakeNeedingBothImages(gauge);
  Start();
  Photograph("no-gauge");
  Plug(1);
  Deliver();
  ASSERT_TRUE(Window().Control(kIdButStart)->isEnabled());
  Photograph("gauge-identified");
  // Halfway through the BIOS, from the event loop the run keeps turning.
  int pumps = 0;
  bool taken = false;
  program->Platform().SetOnPump([&] {
    hid.DispatchPending();
    if (!taken && ++pumps == static_cast<int>(Carried().biosBlocks / 2)) {
      taken = true;
      Photograph("update-in-progress");
    }
  });
  QTest::mouseClick(Window().Control(kIdButStart), Qt::LeftButton);
  EXPECT_TRUE(taken);
  EXPECT_EQ(Status(), "OK");
}

}  // namespace
}  // namespace ovg::test
