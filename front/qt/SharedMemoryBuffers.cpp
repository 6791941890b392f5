/*
 * Sets the Wayland client buffer integration variable to none unless the user already set it. It
 * then installs a message handler that drops Qt's resulting warnings and passes every other
 * message to the handler it replaced.
 */
#include "front/qt/SharedMemoryBuffers.h"

#include <QString>
#include <QtGlobal>

#include <cstring>

namespace ovg::qt {
namespace {

constexpr const char* kVariable = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
// Names no integration, so Qt's Wayland windows keep to shared memory.
constexpr const char* kNoIntegration = "none";

QtMessageHandler passOn = nullptr;

bool AnswersTheRequest(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Only warnings from the qt.qpa.wayland category can be dropped; all other messages go on.
  if (type != QtWarningMsg || context.category == nullptr || std::strcmp(context.category, "qt.qpa.wayland") != 0) {
    return false;
  }
  return message.startsWith(QStringLiteral("Failed to load client buffer integration: \"%1\"").arg(kNoIntegration)) ||
         message.startsWith(QStringLiteral("Available client buffer integrations:"));
}

void LeaveOutTheAnswer(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (AnswersTheRequest(type, context, message)) return;
  passOn(type, context, message);
}

}  // namespace

void UseSharedMemoryBuffersOnly() {
  if (qEnvironmentVariableIsSet(kVariable)) return;
  qputenv(kVariable, kNoIntegration);
  // The handler is installed only when the variable was set here, so a user-chosen integration
  // keeps all its messages.
  passOn = qInstallMessageHandler(LeaveOutTheAnswer);
}

}  // namespace ovg::qt
