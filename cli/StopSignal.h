#pragma once
// Ctrl+C and SIGTERM for the commands that run until told to stop: the
// first request asks them to finish what is running, the second to end it at
// the next block. The handler only counts; the main loop looks.
namespace ovg::cli {

void InstallStopHandlers();
void RestoreStopHandlers();
// How many stop requests have arrived since the handlers were installed.
int StopRequests();

}  // namespace ovg::cli
