// The window's tests need a QApplication before their first widget; Qt's
// offscreen platform unless the environment names another.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // OVG_QT_DPI runs the window at that density: Qt's scale factor to it
  // from the 96 dpi of the design.
  if (!qEnvironmentVariableIsEmpty("OVG_QT_DPI")) {
    qputenv("QT_SCALE_FACTOR", QByteArray::number(qEnvironmentVariableIntValue("OVG_QT_DPI") / 96.0));
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
