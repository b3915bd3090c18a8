#pragma once
// A benchmark-only way to start tremora6 and end it again at once, so that
// a benchmark can time the start to the main window as a child process.
//
// With the environment variable TREMORA_BENCH_QUIT_WHEN_IDLE=1 the program
// skips the 2 s pause after the splash window, and once the main window is
// shown and the message loop has nothing left to do it writes one line
// "idle-rss-kb <n>" (its resident memory in KiB) to standard output and
// quits the ordinary way (settings written, devices closed). Without the
// variable nothing changes.
class QWidget;

namespace t6 {

bool BenchmarkQuitWhenIdleRequested();
// Resident memory of this process in KiB (0 when it cannot be read).
long ResidentMemoryKiB();
// Arms the quit for the shown main window (only when requested).
void ArmBenchmarkQuitWhenIdle(QWidget& mainWindow);

} // namespace t6
