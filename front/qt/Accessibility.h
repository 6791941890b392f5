#pragma once
// What screen readers get of the three custom controls: the lamp says
// whether a gauge is identified, the progress bar how far it is, the
// contrast field its value and range.
namespace ovg::qt {

// Registers the interfaces with Qt's accessibility; once per process.
void InstallAccessibility();

}  // namespace ovg::qt
