/*
 * Builds the print entry points from a set of sources. The constructor creates the header-settings
 * dialog and sends its test print to the patient sheet. Environment gathers the settings,
 * pictures, practice fields, labels and date that the pages read. PrintPatientSheet lays out the
 * patient document from the current row and hands it to PrintToPdf, drawing pictures through
 * whichever canvas factory is set at that moment.
 */
#include "reports/report_windows.h"

#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/firebird/database.h"
#include "platform/media/picture_list.h"
#include "reports/print_to_pdf.h"

namespace t6 {

ReportWindows::ReportWindows(ReportSources sources, QWidget* parent)
    : src_(std::move(sources))
{
    InstallFontSubstitutes();
    // The dialog keeps a reference to *src_.state and edits it in place, so state must be non-null
    // and must outlive this object.
    druckKopfzeile_ = std::make_unique<TDruckKopfzeile>(*src_.state, src_.pictures, parent);
    // The program wires "Test" to the evaluation's result page; without it
    // the patient sheet, whose pages carry the same header, serves.
    druckKopfzeile_->testPrint = [this] { PrintPatientSheet(); };
}

ReportWindows::~ReportWindows() = default;

ReportEnvironment ReportWindows::Environment() const
{
    ReportEnvironment env;
    const AcquisitionState& st = *src_.state;
    env.header = st.CustomerHeaderData;
    env.logoPath = st.ProgramSettings.Kundenlogo;
    // Without a picture list the built-in header stays a null image.
    if (src_.pictures)
        env.builtinHeader = src_.pictures->image(pic::ReportHeader);
    if (src_.practiceFields)
        env.practice = src_.practiceFields();
    env.labels = st.Labels;
    env.handedness
        = { ReportText(QT_TRANSLATE_NOOP("Report", "rechts")), ReportText(QT_TRANSLATE_NOOP("Report", "links")) };
    env.today = QDate::currentDate();
    env.locale = TextLocale();
    if (src_.bodyFigure)
        env.bodyFigure = src_.bodyFigure();
    return env;
}

QString ReportWindows::PrintPatientSheet()
{
    PainMapState scratch;
    // Without a pain map from the patient window, a local empty state is used, so the sheet still
    // prints.
    PainMapState& pain = src_.painMap ? *src_.painMap : scratch;
    ReportDocument doc;
    try {
        // Only database errors are caught here: the message is shown and an empty path is
        // returned, so nothing is written.
        doc = PatientSheetDocument(drucken_, *src_.dm, pain, Environment(), *canvases_);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        return {};
    }
    // The document is written into the state's temporary folder, and the path that PrintToPdf
    // returns is passed on unchanged.
    return PrintToPdf(doc, src_.state->TempDir);
}

} // namespace t6
