// The window's stories (tests/scenarios) told to the portable window
// program: the same program the Windows and the Linux window run, over
// in-memory controls, an in-memory operating system and simulated gauges on
// the in-memory HID platform. Time is the test's own: each turn of the
// message loop is a tenth of a second, and the retry timer ticks every ten.
#include <gtest/gtest.h>

#include "scenarios/WindowScenarios.h"
#include "tests/app/PortableWindowDriver.h"

namespace ovg::test {
namespace {

class PortableWindowScenario : public ::testing::TestWithParam<WindowScenario> {};

TEST_P(PortableWindowScenario, Runs) {
  PortableWindowDriver driver;
  RunScenario(driver, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, PortableWindowScenario, ::testing::ValuesIn(WindowScenarios()), ScenarioName());

}  // namespace
}  // namespace ovg::test
