#pragma once
// The main window's rules that need no widgets: the screen-size check, the
// measurement tiles (title, date, colour, scroll position, what a click
// does), the recycler counts, the visibility of the external stance/step
// evaluation and the splash window's timer and version line.
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/records/label_tables.h"
#include "core/records/mess_header.h"
#include "platform/shell/shell.h"

namespace t6 {

class TDM1;

// ---- Screen ----------------------------------------------------------------

// The smallest screen the main window is laid out for.
constexpr int kMinScreenWidth = 1024;
constexpr int kMinScreenHeight = 768;
bool ScreenSupported(const QSize& screen);

// ---- Tiles -----------------------------------------------------------------

constexpr int kTileCount = 4;
constexpr int kTypeDsvg = 102;
constexpr int kTypeCoordination = 200;

// The scroll panel is shown with more than four measurements.
inline bool ScrollBarShown(int measurementCount) { return measurementCount > kTileCount; }
// Entry shown by tile `tag` (1..4) at scroll position p; -1 when there is none.
int TileEntry(int position, int tag, int measurementCount);

// What a click on a tile's title does.
enum class TileClick {
    Nothing,        // coordination check or an unknown kind: no reaction
    ExternalEval,   // stance/step: the external evaluation program
    EvaluationWindow,
};
TileClick TileClickAction(const TMessHeader& e);

// The evaluation window as the main window's tile click needs it: load
// SelectedMeasurement of the current patient without asking, show the
// patient's name and show itself modally. The program wires the window once
// it exists; until then the click ends here.
class EvaluationWindowLink {
public:
    virtual ~EvaluationWindowLink() = default;
    virtual void ShowMeasurement(const QString& patientName) {}
};

// ---- External stance/step evaluation --------------------------------------

// The program file beside tremora6 ("DSVG_Auswertung", no extension here).
QString DsvgProgramPath(const QString& programFolder);
// ExternalEvalParams of a tile click: "-exercise <counter>".
QString ExternalEvalParamsFor(std::int32_t counter);
// The argument list for a params text: its words, each one argument. The
// program is started with a list, never through a shell.
QStringList ExternalEvalArguments(const QString& params);
// Starts a program with arguments in a working folder; the default is
// t6::StartProgram. Tests record the call instead.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& args, const QString& dir)>;
// Starts the external evaluation with the params text; false when the
// program is missing or did not start (no message: the result is not awaited).
bool StartDsvgAuswertung(const QString& programFolder, const QString& params, const ProgramStarter& starter);

// The action DSVG_Auswertung is visible when at least one stance/step
// measurement is stored and the program lies beside tremora6. Database
// errors propagate.
bool DsvgAuswertungAvailable(TDM1& dm, const QString& programFolder);

// ---- Recycler tables -------------------------------------------------------

// Counts the rows of both recycler tables into the data module's counters;
// returns true when there is something to purge. Database errors propagate.
bool CountRecyclers(TDM1& dm);

// ---- Splash window ---------------------------------------------------------

// "Version: 6.00.000", with " (HW: <text>)" when the hardware text is set.
QString SplashVersionLine(const ProgramVersion& v, const QString& hardwareText);

// The splash window's life: counts 100 ms ticks once the first supervision
// tick enabled the timer; the 21st tick turns the splash into the about box.
class SplashModel {
public:
    // 0 while the window is the splash, 1 once it is the about box.
    int tag() const { return tag_; }
    int ticks() const { return ticks_; }
    // One tick of Timer1: true when this tick closes the splash.
    bool Tick();

private:
    int tag_ = 0;
    int ticks_ = 0;  // never reset
};

}  // namespace t6
