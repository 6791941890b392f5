// The window's colours on the desktop's palette, measured from its pixels as
// a person sees them: every text reads (4.5:1 against what is behind it) on
// a light, a dark and a high-contrast palette; the designed colours stay on
// the light one; no area keeps a light fill on a dark palette.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "front/qt/ModelPicture.h"
#include "tests/qt/WindowFixture.h"
#include "ui/Color.h"

namespace ovg::test {
namespace {

using namespace ovg::ui;

QPalette MakePalette(QColor window, QColor text, QColor base, QColor button) {
  QPalette p(button, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::Button, button);
  return p;
}

struct Scheme {
  const char* name;
  QPalette (*palette)();
  bool light;
};
void PrintTo(const Scheme& scheme, std::ostream* out) { *out << scheme.name << " palette"; }

const Scheme kSchemes[] = {
    {"light", [] { return QApplication::style()->standardPalette(); }, true},
    // A dark desktop theme as Qt's platform theme passes it on.
    {"dark", [] { return MakePalette(QColor(53, 53, 53), QColor(238, 238, 238), QColor(42, 42, 42), QColor(60, 60, 60)); },
     false},
    {"high-contrast", [] { return MakePalette(Qt::black, Qt::white, Qt::black, Qt::black); }, false},
};

// A region of the window's picture, in device pixels.
class Region {
 public:
  Region(const QImage& shot, QRect rect) : shot_(shot), rect_(rect.intersected(shot.rect())) {}

  // What is behind the text: the region's most frequent colour.
  TColor Ground() const {
    std::map<QRgb, int> counts;
    for (int y = rect_.top(); y <= rect_.bottom(); ++y) {
      for (int x = rect_.left(); x <= rect_.right(); ++x) ++counts[shot_.pixel(x, y) & 0xFFFFFF];
    }
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
      if (it->second > best->second) best = it;
    }
    return qt::ToColor(QColor::fromRgb(best->first));
  }
  // The text: the pixel that stands out most from the ground (the middle of
  // a stroke, where the letter has its full colour).
  TColor Ink() const {
    const TColor ground = Ground();
    TColor ink = ground;
    for (int y = rect_.top(); y <= rect_.bottom(); ++y) {
      for (int x = rect_.left(); x <= rect_.right(); ++x) {
        const TColor c = qt::ToColor(shot_.pixelColor(x, y));
        if (ContrastRatio(c, ground) > ContrastRatio(ink, ground)) ink = c;
      }
    }
    return ink;
  }

 private:
  const QImage& shot_;
  QRect rect_;
};

// The window on one of the palettes, which it is created with.
class QtContrastTest : public WindowFixture {
 protected:
  explicit QtContrastTest(const Scheme& scheme) : before_(QApplication::palette()) {
    QApplication::setPalette(scheme.palette());
  }
  ~QtContrastTest() override {
    program.reset();
    QApplication::setPalette(before_);
  }

  // A control's rectangle in device pixels of the window's picture.
  QRect InShot(const QWidget& control, QRect local) {
    const qreal ratio = Window().devicePixelRatioF();
    const QRect r(control.mapTo(&Window(), local.topLeft()), local.size());
    return QRect(qRound(r.left() * ratio), qRound(r.top() * ratio), qRound(r.width() * ratio),
                 qRound(r.height() * ratio));
  }

  // Where each control draws its text: the label, the group box's caption,
  // the check box's text beside its box, the button's face inside its edge.
  std::vector<std::pair<std::string, QRect>> TextPlaces() {
    std::vector<std::pair<std::string, QRect>> places;
    for (const MainControlSpec& spec : MainLayout()) {
      QWidget& control = *Window().Control(spec.id);
      const std::string name = std::to_string(spec.id) + " \"" + spec.text + "\"";
      if (auto* group = qobject_cast<QGroupBox*>(&control)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        const QRect caption =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        places.emplace_back(name, InShot(control, caption));
      } else if (auto* box = qobject_cast<QCheckBox*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        places.emplace_back(name, InShot(control, text));
      } else if (auto* button = qobject_cast<QPushButton*>(&control)) {
        if (button->isEnabled()) places.emplace_back(name, InShot(control, button->rect().adjusted(3, 3, -3, -3)));
      } else if (qobject_cast<QLabel*>(&control) != nullptr) {
        places.emplace_back(name, InShot(control, control.rect()));
      }
    }
    QLabel& status = Window().StatusPanel();
    places.emplace_back("status \"" + status.text().toStdString() + "\"", InShot(status, status.rect()));
    return places;
  }

  void ExpectEveryTextReads(const QImage& shot, const char* scheme) {
    for (const auto& [name, rect] : TextPlaces()) {
      SCOPED_TRACE(::testing::Message() << name << " on the " << scheme << " palette");
      const Region region(shot, rect);
      const TColor ground = region.Ground(), ink = region.Ink();
      EXPECT_GE(ContrastRatio(ink, ground), kReadableContrast) << std::hex << "text " << ink << " on " << ground;
    }
  }
  TColor Fill(ui::MainControlId id, const QImage& shot) {
    const QWidget& area = *Window().Control(id);
    return Region(shot, InShot(area, area.rect())).Ground();
  }

  QPalette before_;
};

class QtPaletteTest : public QtContrastTest, public ::testing::WithParamInterface<Scheme> {
 protected:
  QtPaletteTest() : QtContrastTest(GetParam()) {}
};

class QtLightPaletteTest : public QtContrastTest {
 protected:
  QtLightPaletteTest() : QtContrastTest(kSchemes[0]) {}
};

TEST_P(QtPaletteTest, EveryTextReadsOnWhatIsBehindIt) {
  // An up-to-date gauge, so that the screenshot this test takes shows what
  // its status says.
  SimulatedGauge::MakeUpToDate(AddGauge(u"OVG-0042", 1), CarriedImageBytes(CarriedImage::Bios),
                               CarriedImageBytes(CarriedImage::Flash));
  Plug(1);
  Start();
  ASSERT_TRUE(Window().Control(kIdButStart)->isEnabled());
  Window().Controls().StatusPanel->SetText("Your Orvane-Gauge is up to date");
  Deliver();
  const QImage shot = Window().grab().toImage();
  const char* dir = std::getenv("OVG_QT_SCREENSHOT_DIR");
  if (dir != nullptr && *dir != '\0' && !GetParam().light) {
    const int dpi = static_cast<int>(std::lround(96 * Window().devicePixelRatioF()));
    const std::string file = std::string(dir) + "/screenshot-linux-" + GetParam().name + "-gauge-identified-" +
                             std::to_string(dpi) + "dpi.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(file))) << file;
  }
  ExpectEveryTextReads(shot, GetParam().name);
}

// On the light palette the captions are navy and the values maroon, as
// designed; elsewhere whatever reads.
TEST_F(QtLightPaletteTest, KeepsTheDesignedColours) {
  AddGauge(u"OVG-0042", 1);
  Plug(1);
  Start();
  const QImage shot = Window().grab().toImage();
  for (MainControlId id : {kIdLabel1, kIdLabel2, kIdLabBiosVersion, kIdLabSDDb}) {
    SCOPED_TRACE(::testing::Message() << "control " << id);
    const TColor ink = Region(shot, InShot(*Window().Control(id), Window().Control(id)->rect())).Ink();
    EXPECT_EQ(ink, MainControlSpecOf(id)->textColor) << std::hex << ink;
  }
}

TEST_P(QtPaletteTest, NoAreaKeepsALightFillOnADarkPalette) {
  Start();
  const QImage shot = Window().grab().toImage();
  const TColor panelFill = Fill(kIdPanel1, shot);
  const TColor statusFill = Fill(kIdSBar, shot);
  EXPECT_EQ(IsLight(panelFill), GetParam().light) << std::hex << panelFill;
  EXPECT_EQ(IsLight(statusFill), GetParam().light) << std::hex << statusFill;
  if (GetParam().light) {
    EXPECT_EQ(panelFill, MainWindowDesign::kPanelFace) << std::hex << panelFill;
  }
}

// A desktop switched to a dark theme while the window is open.
TEST_F(QtLightPaletteTest, FollowsASwitchToADarkPaletteWhileOpen) {
  AddGauge(u"OVG-0042", 1);
  Plug(1);
  Start();
  Window().Controls().StatusPanel->SetText("Your Orvane-Gauge is up to date");
  QApplication::setPalette(kSchemes[1].palette());
  Deliver();
  const QImage shot = Window().grab().toImage();
  ExpectEveryTextReads(shot, "switched dark");
  EXPECT_FALSE(IsLight(Fill(kIdPanel1, shot))) << std::hex << Fill(kIdPanel1, shot);
}

INSTANTIATE_TEST_SUITE_P(Palettes, QtPaletteTest, ::testing::ValuesIn(kSchemes),
                         [](const ::testing::TestParamInfo<Scheme>& param) {
                           std::string name = param.param.name;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace ovg::test
