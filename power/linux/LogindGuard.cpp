// logind's inhibitor lock: Inhibit("sleep:shutdown", who, why, "block") on
// the system bus gives a file descriptor, and the lock lasts until every copy
// of it is closed. Each hold opens its own connection, so gauges' threads
// never share an sd-bus object (sd-bus objects are not thread-safe).
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "power/SystemPowerGuard.h"

namespace ovg {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
// A bus that is there but whose logind does not answer must not hold the
// update up for long (sd-bus would wait 25 s).
constexpr std::uint64_t kAnswerWaitUsec = 3'000'000;

struct BusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

class BusError {
 public:
  BusError() = default;
  ~BusError() { sd_bus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  sd_bus_error* get() { return &error_; }
  std::string Text(int result) const {
    return error_.message != nullptr ? std::string(error_.message) : std::string(std::strerror(-result));
  }

 private:
  sd_bus_error error_ = {nullptr, nullptr, 0};  // SD_BUS_ERROR_NULL, a C compound literal
};

class InhibitorHold final : public PowerHold {
 public:
  explicit InhibitorHold(int fd) : fd_(fd) {}
  // Closing the last copy of the descriptor is what releases the lock.
  ~InhibitorHold() override { ::close(fd_); }
  InhibitorHold(const InhibitorHold&) = delete;
  InhibitorHold& operator=(const InhibitorHold&) = delete;

 private:
  int fd_;
};

// The lock's descriptor, or -1 with the reason in error.
int TakeInhibitor(const std::string& who, const std::string& why, std::string& error) {
  sd_bus* rawBus = nullptr;
  int result = sd_bus_open_system(&rawBus);
  Bus bus(rawBus);
  if (result < 0) {
    error = std::string("the system bus cannot be reached: ") + std::strerror(-result);
    return -1;
  }
  sd_bus_message* rawCall = nullptr;
  result = sd_bus_message_new_method_call(bus.get(), &rawCall, kLogind, kLogindPath, kManager, "Inhibit");
  Message call(rawCall);
  if (result >= 0) {
    result = sd_bus_message_append(call.get(), "ssss", "sleep:shutdown", who.c_str(), why.c_str(), "block");
  }
  if (result < 0) {
    error = std::string("the inhibitor request cannot be made: ") + std::strerror(-result);
    return -1;
  }
  BusError busError;
  sd_bus_message* rawReply = nullptr;
  result = sd_bus_call(bus.get(), call.get(), kAnswerWaitUsec, busError.get(), &rawReply);
  Message reply(rawReply);
  if (result < 0) {
    error = "logind gave no inhibitor lock: " + busError.Text(result);
    return -1;
  }
  int fd = -1;
  result = sd_bus_message_read(reply.get(), "h", &fd);
  if (result < 0) {
    error = std::string("logind's answer holds no lock: ") + std::strerror(-result);
    return -1;
  }
  // The descriptor belongs to the reply, which goes with the connection.
  const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (kept < 0) error = std::string("the inhibitor lock cannot be kept: ") + std::strerror(errno);
  return kept;
}

class LogindGuard final : public PowerGuard {
 public:
  LogindGuard(std::string who, PowerUnavailable unavailable) : who_(std::move(who)), unavailable_(std::move(unavailable)) {}

  std::unique_ptr<PowerHold> Hold(const std::string& why) override {
    std::string error;
    const int fd = TakeInhibitor(who_, why, error);
    if (fd >= 0) return std::make_unique<InhibitorHold>(fd);
    if (unavailable_ && !told_.exchange(true)) unavailable_(error);
    return nullptr;
  }

 private:
  const std::string who_;
  const PowerUnavailable unavailable_;
  std::atomic<bool> told_{false};
};

}  // namespace

std::unique_ptr<PowerGuard> MakeSystemPowerGuard(const std::string& who, PowerUnavailable unavailable) {
  return std::make_unique<LogindGuard>(who, std::move(unavailable));
}

}  // namespace ovg
