// TMain: start-up and the carried images, the settings of section "CONFIG",
// the developer branch, and the top-level handler around each event. Its
// gauges are in uMainGauges.cpp.
#include "app/uMain.h"

#include "app/CarriedImages.h"
#include "app/ContrastRange.h"
#include "app/GaugeIdentity.h"
#include "base/Exception.h"
#include "base/Text.h"

namespace ovg {
namespace {

// Position of the last backslash or slash, so Windows and Linux paths both split; npos when the
// path has neither.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

}  // namespace

TMain::TMain(MainControls& controls, IMainPlatform& platform, THidDeviceController& hidCtrl,
             TAppIniFileStorage& iniFile)
    : controls_(controls), platform_(platform), hidCtrl_(hidCtrl), iniFile_(iniFile), pass_(hidCtrl) {
  // From here on, the controller's enumeration and device-change events call into this object; the
  // destructor unbinds both first.
  hidCtrl_.SetOnEnumerate(THidEnumerateEvent::Bind<&TMain::HidCtrlEnumerate>(this));
  hidCtrl_.SetOnDeviceChange(TNotifyEvent::Bind<&TMain::HidCtrlDeviceChange>(this));
}

TMain::~TMain() {
  // Unbinding comes first, so no controller event reaches this object while its devices go back
  // and its list is cleared.
  hidCtrl_.SetOnDeviceChange(TNotifyEvent());
  hidCtrl_.SetOnEnumerate(THidEnumerateEvent());
  // Lent devices go back to the controller, which destroys them with itself.
  SetCurrentDevice(nullptr);
  pass_.Release();
  IDeviceList& list = *controls_.cbDevices;
  // Each entry's attached object is cleared, so the list holds no pointer to a device already
  // returned to the controller.
  for (int i = 0; i < list.Count(); ++i) list.SetItemObject(i, nullptr);
}

// --- Start-up, settings, exit -------------------------------------------------

void TMain::FormCreate(void*) {
  GaugeHost& host = *this;
  // The updater is made first from the two carried images; the order takes it by reference, and
  // the title comes from its carried versions.
  updater_ = std::make_unique<GaugeUpdater>(host, platform_, OpenCarriedImage(CarriedImage::Bios),
                                            OpenCarriedImage(CarriedImage::Flash));
  order_ = std::make_unique<GaugeOrder>(*updater_, hidCtrl_.Platform(), [this] { return timerNow_; }, roster_,
                                         static_cast<RunListener&>(*this));
  titleText_ = updater_->Carried().TitleText;
  const std::string exePath = platform_.ExecutablePath();
  const std::size_t separator = LastSeparator(exePath);
  exeDir_ = separator == std::string::npos ? std::string() : exePath.substr(0, separator + 1);
  iniFile_.SetFileName(platform_.SettingsFolder(exeDir_) + kSettingsFileName);
  applicationTitle_ = titleText_;
  controls_.Caption->SetText(applicationTitle_);
  firstSelection_ = true;
}

void TMain::FormShow(void*) {
  DeveloperBranch();
  const CarriedVersions& carried = updater_->Carried();
  controls_.LabBiosVersion->SetText(FormatVersion(carried.BiosImageVersion[0], carried.BiosImageVersion[1]));
  controls_.LabDfVersion->SetText(FormatVersion(carried.FlashImageVersion[0], carried.FlashImageVersion[1]));

  // The section is set before the reads, so every key comes from CONFIG; a missing key gives the
  // default passed in.
  iniFile_.SetDefaultSection(kSettingsSection);
  savedDeviceName_ = iniFile_.ReadString("DEVICE", "");
  controls_.chkClockSet->SetChecked(iniFile_.ReadBoolean("SETCLOCK", true));
  controls_.chkContrast->SetChecked(iniFile_.ReadBoolean("SETCONTRAST", true));
  controls_.spinContrast->SetValue(iniFile_.ReadInteger("CONTRAST", gauge::kDefaultContrast));
}

void TMain::FormClose(void*) {
  iniFile_.SetDefaultSection(kSettingsSection);
  iniFile_.WriteString("DEVICE", savedDeviceName_);
  iniFile_.WriteBoolean("SETCLOCK", controls_.chkClockSet->Checked());
  iniFile_.WriteBoolean("SETCONTRAST", controls_.chkContrast->Checked());
  // The contrast is stored truncated toward zero: a field showing 7.9 writes 7.
  iniFile_.WriteInteger("CONTRAST", controls_.spinContrast->AsInteger());
}

void TMain::ButExitClick(void*) { platform_.CloseMainWindow(); }

void TMain::DeveloperBranch() {
  // The code is compared as text: "05203817" is not the code.
  const std::vector<std::string> arguments = platform_.Arguments();
  // The branch runs only with exactly one argument equal to the code as text; any other argument
  // list skips it.
  if (arguments.size() != 1 || arguments[0] != kDeveloperCode) return;
  if (!platform_.TopLevelWindowExists(kBuilderWindowClass)) return;
  if (debug_ != nullptr) debug_->Show();

  const std::string exePath = platform_.ExecutablePath();
  const std::size_t separator = LastSeparator(exePath);
  const std::string exeName = separator == std::string::npos ? exePath : exePath.substr(separator + 1);
  // The extension after the last point is dropped and the carried BIOS version appended: "up.exe"
  // with version text "1.C" becomes "up1.C.exe".
  const std::size_t point = exeName.find_last_of('.');
  const std::string name = (point == std::string::npos ? exeName : exeName.substr(0, point)) +
                           updater_->Carried().VersionText + ".exe";
  if (debug_ != nullptr) debug_->AddLine(name);

  // A folder of that name takes the copy under the executable's own name.
  std::string target = std::string("dist\\") + name;
  if (platform_.DirectoryExists(target)) target += "\\" + exeName;
  platform_.CopyFileReplacing(exePath, target);
}

// Runs a handler and shows any Exception it throws in the error box under the application title;
// other exception types pass through.
void TMain::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& error) {
    platform_.ShowErrorBox(ErrorBoxText(error.Message()), applicationTitle_);
  }
}

}  // namespace ovg
