#pragma once
// The tool's general exception family. Every error meant for the user (an
// update step that failed, a setting that cannot be converted, a device that
// cannot be opened) derives from Exception and carries its message text; the
// handlers that show messages catch Exception and nothing broader.
#include <stdexcept>
#include <string>

namespace ovg {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The text the top-level error box shows: the message with a point appended
// when it does not already end in one.
inline std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && message.back() == '.') return message;
  return message + ".";
}

}  // namespace ovg
