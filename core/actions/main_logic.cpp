/*
 * Holds the main window's rules that need no widgets: tile index arithmetic, the tile click kind,
 * locating and starting the external stance/step evaluation, and the splash timer. The database
 * helpers use the data module's shared IBQuery1; each closes it before setting new SQL and closes
 * it again after reading, so that no open query is left for other users.
 */
#include "core/actions/main_logic.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "core/data/tdm1.h"

namespace t6 {

bool ScreenSupported(const QSize& screen)
{
    return screen.width() >= kMinScreenWidth && screen.height() >= kMinScreenHeight;
}

int TileEntry(int position, int tag, int measurementCount)
{
    // Example: position 5, tag 2 gives index 6, which exists when there are at least 7
    // measurements and otherwise gives -1.
    if (tag < 1 || tag > kTileCount)
        return -1;
    const int i = position + tag - 1;
    return i >= 0 && i < measurementCount ? i : -1;
}

TileClick TileClickAction(const TMessHeader& e)
{
    // Only types 100 to 199 react to a click, so coordination checks (200) and any other type give
    // Nothing.
    if (e.Typ < 100 || e.Typ > 199)
        return TileClick::Nothing;
    return e.Typ == kTypeDsvg ? TileClick::ExternalEval : TileClick::EvaluationWindow;
}

QString DsvgProgramPath(const QString& programFolder)
{
    QString dir = programFolder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("DSVG_Auswertung");
}

QString ExternalEvalParamsFor(std::int32_t counter) { return QStringLiteral("-exercise %1").arg(counter); }

QStringList ExternalEvalArguments(const QString& params)
{
    // Runs of whitespace separate the words and empty parts are dropped: " -exercise  12 " gives
    // ["-exercise", "12"]. Quotes have no meaning here.
    return params.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

bool StartDsvgAuswertung(const QString& programFolder, const QString& params, const ProgramStarter& starter)
{
    const QString program = DsvgProgramPath(programFolder);
    if (!QFileInfo(program).isFile())
        return false;
    const QStringList args = ExternalEvalArguments(params);
    // An injected starter replaces StartProgram, and both receive the program folder as working
    // folder.
    return starter ? starter(program, args, programFolder) : StartProgram(program, args, programFolder);
}

bool DsvgAuswertungAvailable(TDM1& dm, const QString& programFolder)
{
    // Without the external program there is nothing to ask the database.
    const QFileInfo program(DsvgProgramPath(programFolder));
    // The database is queried only when the file exists and is executable.
    if (!program.isFile() || !program.isExecutable())
        return false;
    // "At least one stance/step measurement": the first one found answers,
    // rather than counting every row of a large table.
    dm.IBQuery1.close();
    dm.IBQuery1.setSql(QStringLiteral("Select first 1 1 as Found from Messungen where Typ = 102"));
    dm.IBQuery1.open();
    const bool found = !dm.IBQuery1.isEmpty();
    dm.IBQuery1.close();
    return found;
}

bool CountRecyclers(TDM1& dm)
{
    dm.IBQuery1.close();
    dm.IBQuery1.setSql(QStringLiteral("Select count(*) from Patienten_Recycler"));
    dm.IBQuery1.open();
    // Each count is stored in the data module before the next query reuses IBQuery1.
    dm.PatientRecyclerCount = dm.IBQuery1.field(QStringLiteral("Count")).toInt();
    dm.IBQuery1.close();
    dm.IBQuery1.setSql(QStringLiteral("Select count(*) from Messungen_Recycler"));
    dm.IBQuery1.open();
    dm.MeasurementRecyclerCount = dm.IBQuery1.field(QStringLiteral("Count")).toInt();
    dm.IBQuery1.close();
    return dm.PatientRecyclerCount + dm.MeasurementRecyclerCount > 0;
}

QString SplashVersionLine(const ProgramVersion& v, const QString& hardwareText)
{
    const QString line = QStringLiteral("Version: ") + VersionNumberText(v);
    return hardwareText.isEmpty() ? line : QStringLiteral("%1 (HW: %2)").arg(line, hardwareText);
}

bool SplashModel::Tick()
{
    ++ticks_;
    // The 21st tick is the first with ticks_ > 20. Because tag_ becomes 1, later ticks keep
    // counting but never return true again.
    if (ticks_ > 20 && tag_ == 0) {
        tag_ = 1;
        return true;
    }
    return false;
}

}  // namespace t6
