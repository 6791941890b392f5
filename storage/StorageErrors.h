#pragma once
// Errors of the settings storage. All of them belong to the tool's general
// exception family, so the top-level handler shows them like any other error.
#include <string>

#include "base/Exception.h"

namespace ovg {

// A malformed number or boolean in the settings file.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A path that names no section while no default section is set.
class EAppStorageError : public Exception {
 public:
  using Exception::Exception;
};

// Base of the file errors below.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// The settings file exists but cannot be read.
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// The settings file cannot be created or replaced.
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// The settings file's folder cannot be created.
class EFileUtilsError : public Exception {
 public:
  using Exception::Exception;
};

inline std::string OpenErrorText(const std::string& fileName, const std::string& reason) {
  return std::string("Cannot open file \"") + fileName + "\". " + reason;
}

inline std::string CreateErrorText(const std::string& fileName, const std::string& reason) {
  return std::string("Cannot create file \"") + fileName + "\". " + reason;
}

inline std::string InvalidIntegerText(const std::string& text) {
  return std::string("'") + text + "' is not a valid integer value";
}

}  // namespace ovg
