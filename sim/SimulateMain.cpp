// Updates a simulated gauge that needs both carried images and prints what
// it holds before and after.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/BiosScrambler.h"
#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"
#include "app/ImageHeader.h"
#include "sim/SimulatedGauge.h"

namespace {

using namespace ovg;

std::vector<std::uint8_t> ReadAll(ReadOnlyStream& stream) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.Read(bytes.data(), bytes.size());
  stream.SetPosition(0);
  return bytes;
}

void PrintHolding(GaugeProtocol& protocol) {
  Payload reply{};
  protocol.SendCommand(cmd::kReadBiosHeader, 0, 0);
  protocol.ReadDataReport(reply.data());
  std::printf("  BIOS     %u.%u\n", reply[12], reply[13]);
  protocol.SendCommand(cmd::kDataFlash, 0, 0);
  protocol.ReadDataReport(reply.data());
  std::printf("  database %u.%u\n", reply[4], reply[5]);
}

bool Run() {
  auto biosStream = OpenCarriedImage(CarriedImage::Bios);
  auto flashStream = OpenCarriedImage(CarriedImage::Flash);
  const CarriedVersions carried = ReadCarriedVersions(*biosStream, *flashStream);
  const auto bios = ReadAll(*biosStream);
  const auto flash = ReadAll(*flashStream);
  std::printf("%s\n", carried.TitleText.c_str());

  SimulatedGauge gauge;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  GaugeProtocol protocol;
  protocol.SetDevice(&gauge);
  std::printf("Simulated gauge before the update:\n");
  PrintHolding(protocol);

  Payload reply{};
  protocol.SendCommand(cmd::kInfo, 0, 0);
  protocol.ReadDataReport(reply.data());
  protocol.ReadStatus();
  const auto crc = Crc16(reply.data(), std::min<std::size_t>(protocol.StatusReplyLength(), kPayloadSize));
  protocol.SendCommand(cmd::kInfo, static_cast<std::uint16_t>(crc ^ cmd::kInfoAnswerXor), 0);
  protocol.ReadDataReport(reply.data());
  protocol.SendCommand(cmd::kKeySource, cmd::kKeySourceValue, 0);
  protocol.ReadDataReport(reply.data());
  const BlockKey key = ComputeBlockKey(reply.data());

  std::printf("Writing Bios\n");
  Payload transfer{};
  for (std::uint32_t address = kBiosStartAddress; address < carried.BiosEndAddress; address += 512) {
    const std::size_t offset = address - kBiosStartAddress;
    std::memcpy(transfer.data(), bios.data() + offset, std::min<std::size_t>(512, bios.size() - offset));
    ScrambleBiosBlock(transfer.data(), key);
    if (address == kBiosStartAddress &&
        (!protocol.WriteDataReport(transfer.data()) || protocol.ExecCommand(cmd::kBios, 2, address) != 0 ||
         protocol.ExecCommand(cmd::kEraseBios, 0, 0) != 0)) {
      return false;
    }
    if (!protocol.WriteDataReport(transfer.data()) || protocol.ExecCommand(cmd::kBios, 1, address) != 0) return false;
  }
  std::printf("Writing Database\n");
  transfer.fill(0);
  for (std::uint32_t page = 0; page * kFlashPageSize < flash.size(); ++page) {
    const std::size_t offset = page * kFlashPageSize;
    std::memcpy(transfer.data(), flash.data() + offset, std::min(kFlashPageSize, flash.size() - offset));
    if (!protocol.WriteDataReport(transfer.data()) || protocol.ExecCommand(cmd::kDataFlash, 0, page) != 0) return false;
  }
  protocol.ExecCommand(cmd::kInfo, cmd::kEndOfUpdate, 0);

  std::printf("Simulated gauge after the update:\n");
  PrintHolding(protocol);
  const bool same = gauge.HoldsBios(bios) && gauge.HoldsDataFlash(flash);
  std::printf("Holds the carried images byte for byte: %s\n", same ? "yes" : "no");
  return same;
}

}  // namespace

int main() { return Run() ? 0 : 1; }
