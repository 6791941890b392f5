#include "front/cli/GaugeWorker.h"

#include <chrono>
#include <memory>
#include <optional>

#include "app/GaugeIdentity.h"
#include "app/GaugeOrder.h"
#include "app/GaugeRun.h"
#include "app/GaugeWatch.h"
#include "app/GaugeUpdater.h"
#include "base/Exception.h"
#include "front/cli/GaugeHandle.h"
#include "front/cli/WorkerHost.h"
#include "front/cli/TracingDevice.h"

namespace ovg::cli {
namespace {

// Drives one gauge's order from the worker's thread: says what the command
// wants of the gauge, then forwards the change notices and the clock while
// the order awaits the gauge back from its restart.
class OneGaugeDriver final : private RunListener {
 public:
  OneGaugeDriver(const GaugeWorkerContext& context, const RosterEntry& gauge, int row)
      : context_(context),
        gauge_(gauge),
        row_(row),
        host_(context.options, context.report, row, context.abort),
        handle_(context.platform, gauge.path),
        updater_(host_, host_, context.images.Open(CarriedImage::Bios), context.images.Open(CarriedImage::Flash)),
        order_(updater_, context.platform, [] { return std::chrono::steady_clock::now(); }, context.gauges, *this) {
    if (context.options.trace) {
      tracer_ = std::make_unique<TracingDevice>(handle_, context.traceOut,
                                                context.traceNamesGauge ? gauge.name : std::string());
      updater_.SetCurrentDevice(tracer_.get());
    } else {
      updater_.SetCurrentDevice(&handle_);
    }
    updater_.SetPowerGuard(context.power, gauge.name);
    host_.OnStop([this] { order_.Stop(); });
  }

  // Given late, the run is the check of the gauge's late return from an
  // earlier update (and its update, where the check says so).
  const GaugeOrder& Order() const { return order_; }

  void Go(const std::optional<GaugeWatch::LateReturn>& late) {
    RunRequest request;
    request.action = ActionOf(context_.options.command);
    request.gauge = gauge_;
    request.gauge.readWrite = gauge_.readWrite && handle_.IsOpen();
    request.late = late;
    request.accessAdvice = context_.accessAdvice;
    request.contrast = context_.options.contrast;
    RecordedImages& images = request.images;
    images.biosSha256 = context_.images.Sha256(CarriedImage::Bios);
    images.databaseSha256 = context_.images.Sha256(CarriedImage::Flash);
    images.biosSigner = context_.images.Signer(CarriedImage::Bios);
    images.databaseSigner = context_.images.Signer(CarriedImage::Flash);
    images.biosFromFile = context_.images.FromFile(CarriedImage::Bios);
    images.databaseFromFile = context_.images.FromFile(CarriedImage::Flash);
    if (context_.abort) order_.Stop();
    order_.Want(request);
    // The wait for the gauge's return: a look at each change of the
    // connected gauges, the clock when none came before the wait's end.
    std::uint64_t seen = context_.gauges.Generation();
    while (order_.Awaiting()) {
      order_.Notice();
      if (!order_.Awaiting()) break;
      if (!context_.gauges.WaitForChange(seen, order_.Deadline())) order_.Tick();
    }
  }

 private:
  bool Reopen(const RosterEntry& gauge) override { return handle_.Reopen(gauge.path); }
  std::string Status() const override { return host_.Status(); }
  void Identifying() override { host_.Clear(); }
  void UpdateBegins(const GaugeResult& result) override { context_.report.UpdateBegins(row_, result); }
  // Once for the whole command: it holds for every gauge alike.
  void Warn(const std::string& text) override {
    if (!context_.nameLockWarned.exchange(true)) context_.report.Note("ovgauge: " + text);
  }

  const GaugeWorkerContext& context_;
  const RosterEntry& gauge_;
  int row_;
  WorkerHost host_;
  GaugeHandle handle_;
  GaugeUpdater updater_;
  GaugeOrder order_;
  std::unique_ptr<TracingDevice> tracer_;
};

}  // namespace

GaugeAction ActionOf(Command command) {
  switch (command) {
    case Command::Info:
      return GaugeAction::Identify;
    case Command::Set:
      return GaugeAction::Set;
    default:
      return GaugeAction::Update;  // watch updates each gauge
  }
}

GaugeWorker::GaugeWorker(const GaugeWorkerContext& context, RosterEntry gauge,
                         std::optional<GaugeWatch::LateReturn> late)
    : context_(context),
      gauge_(std::move(gauge)),
      late_(std::move(late)),
      row_(context.report.Begin(gauge::Label(gauge_.name, gauge_.port))) {
  result_.command = ActionOf(context.options.command);
  result_.listedName = gauge_.name;
  result_.port = gauge_.port;
  thread_ = std::thread([this] { Run(); });
}

GaugeWorker::~GaugeWorker() {
  if (thread_.joinable()) thread_.join();
}

const GaugeResult& GaugeWorker::Result() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void GaugeWorker::Run() {
  const auto start = std::chrono::steady_clock::now();
  try {
    OneGaugeDriver driver(context_, gauge_, row_);
    try {
      driver.Go(late_);
    } catch (const std::exception&) {
      // What the order concluded before the error stands (a SET the gauge
      // refused); the error is the outcome where it concluded nothing.
      if (!driver.Order().Concluded()) throw;
    }
    result_ = driver.Order().Outcome();
    back_ = driver.Order().Back();
  } catch (const std::exception& error) {
    // Nothing of one gauge's run may end the program and the other runs.
    result_.Conclude(ResultKind::Failed, error.what());
  }
  result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // watch says once that it waits for a gauge another program holds, and
  // takes it up again later: no result yet.
  if (context_.options.command == Command::Watch && GaugeWatch::TakenUpAgain(result_)) {
    context_.report.Drop(row_);
  } else {
    // Kept before it is shown: a gauge shown done is on record.
    context_.recorder.Record(result_);
    context_.report.Finish(row_, result_);
  }
  finished_ = true;
}

}  // namespace ovg::cli
