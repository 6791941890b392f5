#pragma once
// The main window on the Qt desktop: the same fixed-size window, controls,
// texts and tab order as the Windows program, created from the portable
// layout (ui/MainLayout.h) at its 96-dpi design in Qt's device-independent
// pixels, which Qt scales to the display. The window only creates, places
// and paints its controls and forwards its events; what the events do is the
// updater's logic (TMain).
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "app/MainControls.h"
#include "app/WindowEvents.h"
#include "ui/MainLayout.h"

class QLabel;

namespace ovg::qt {

class LedWidget;
class ProgressWidget;
class SpinEditWidget;

// The Qt window has no events beyond those of every window.
using MainWindowEvents = WindowEvents;

class MainWindow final : public QWidget {
 public:
  MainWindow();
  ~MainWindow() override;

  void SetEvents(MainWindowEvents events);
  MainControls& Controls();
  // The control of that identifier (the status bar and progress bar too).
  QWidget* Control(ui::MainControlId id) const;
  QLabel& StatusPanel() const;
  LedWidget& Lamp() const;
  ProgressWidget& Bar() const;
  SpinEditWidget& Spin() const;
  // A status message with a hint: the hint (how to fix what the status
  // says) goes with the status panel, as its tool tip and its description
  // for screen readers, until the status panel shows another message.
  void SetStatusHint(const QString& status, const QString& hint);
  QString StatusHint() const;
  // Whether the destroy event was raised (the window was closed for good).
  bool Destroyed() const { return destroyed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Impl;
  void CreateControls();
  void CreateStatusBar();
  void FitToText(ui::MainControlId id);
  void StatusChanged();
  void ApplyColors();

  std::unique_ptr<Impl> impl_;
  bool destroyed_ = false;
  bool applyingColors_ = false;
};

// The fonts of the window description, by their names; where the desktop
// lacks them, metric-compatible or similar free fonts stand in.
void InstallFontSubstitutes();

}  // namespace ovg::qt
