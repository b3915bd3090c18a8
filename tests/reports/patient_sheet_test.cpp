// The patient sheet of a stored patient, printed through the print sequence
// and read back from the PDF file with poppler's tools.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "core/patients/patient_record.h"
#include "platform/common/file_io.h"
#include "platform/common/path_text.h"
#include "platform/common/numbers.h"
#include "platform/common/tick_count.h"
#include "report_fixture.h"
#include "reports/print_to_pdf.h"
#include "without_root_rights.h"

using namespace t6;
using namespace rtest;

namespace {

// Fixture: a fresh database from ReportDbTest, three groups and two patients, one with nearly
// every sheet field filled and one almost empty; the OpenerSpy member takes each path handed to
// the desktop instead of opening it, and restores the previous opener when the fixture ends.
class PatientSheet : public ReportDbTest {
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // The C locale writes a decimal point, so the sheet's expected "25,00" shows the comma
        // does not come from the number locale; TearDown puts the system locale back.
        SetNumberLocale(QLocale::c());
        // Groups are added out of alphabetical order, so their counters run Zeta, Mitte, Alpha;
        // the full patient stores Zeta in GRUPPE1 and Alpha in GRUPPE2, yet page 1 expects "Alpha,
        // Zeta", which only passes if the sheet orders groups by name. Mitte belongs to no
        // patient.
        const int zeta = AddGroup("Zeta");
        AddGroup("Mitte");
        const int alpha = AddGroup("Alpha");
        // Worked values: 180 cm and 81 kg give a BMI of 81 / 1.8² = 25.00; HAENDIGKEIT 2 prints
        // "links", GESETZLICH_PRIVAT 1 prints "privat"; the empty middle entries of DIAGNOSEN and
        // BEHANDLUNGSVERLAUF keep the numbering, so the third item prints as "3.".
        full = AddPatient({
            { "VORNAME", "Jürgen" },
            { "NAME", "Müller" },
            { "NUMMER", "P-17" },
            { "STRASSE", "Hauptstraße" },
            { "HAUSNUMMER", "5a" },
            { "PLZ", "80331" },
            { "ORT", "München" },
            { "GESCHLECHT", "männlich" },
            { "GEBURTSJAHR", QDateTime(QDate(1960, 4, 2), QTime(0, 0)) },
            { "GROESSE", 180 },
            { "GEWICHT", 81 },
            { "HAENDIGKEIT", 2 },
            { "GESETZLICH_PRIVAT", 1 },
            { "KRANKENVERSICHERUNG", "Allianz" },
            { "VNUMMER", "V-9" },
            { "SVNUMMER", "12 345" },
            { "GRUPPE1", zeta },
            { "GRUPPE2", alpha },
            { "SEHHILFE_LINKS", 1 },
            { "SCHUHEINLAGE_LINKS", 1 },
            { "SCHUHEINLAGE_RECHTS", 1 },
            { "AUFBISSBEHELF", 1 },
            { "SENSORISCHE_HILFEN", "Brille" },
            { "SCHMERZSKALA", PainRecord({ 1, 16 }, 6) },
            { "DIAGNOSEN", EncodeTextList({ "Schwindel", "", "Sturzgefahr" }) },
            { "BEHANDLUNGSVERLAUF", EncodeTextList({ "Ibuprofen", "", "Tee" }) },
            { "EINNAHME_MORGENS_1", 1 },
            { "EINNAHME_ABENDS_1", 1 },
            { "EINNAHME_MITTAGS_2", 1 },
            { "ABSCHLUSSBERICHT", EncodeTextList({ "Übungen täglich." }) },
        });
        // GROESSE 0 makes the sheet print "0 cm" and "--" for the BMI; with no insurance kind
        // stored it prints the statutory one, and HAENDIGKEIT 0 prints no handedness.
        bare = AddPatient({ { "VORNAME", "Eva" }, { "NAME", "Zorn" }, { "NUMMER", "8" }, { "GROESSE", 0 },
            { "GEWICHT", 60 }, { "HAENDIGKEIT", 0 } });
    }
    // Only the locale needs undoing here; the database and temporary folder belong to
    // ReportDbTest's members.
    void TearDown() override { SetNumberLocale(QLocale::system()); }

    // Loads the patient with this counter into dm.Patienten, then prints; an empty path fails the
    // test with the first recorded message, but the path is still returned, so callers check it
    // again.
    QString Print(int patient)
    {
        OpenPatient(patient);
        const QString path = reports->PrintPatientSheet();
        EXPECT_FALSE(path.isEmpty()) << (messages.messages.empty() ? "" : messages.messages[0].text.toStdString());
        return path;
    }

    // Counters returned by AddPatient in SetUp.
    int full = 0, bare = 0;
    OpenerSpy opener;
};

} // namespace

// Each expected text is checked at its body position on page 1 through TextAt.
TEST_F(PatientSheet, PageOneShowsThePatientAtItsPositions)
{
    const QString pdf = Print(full);
    // Exactly one file reaches the desktop, and it is the printed one.
    ASSERT_EQ(opener.opened, std::vector<QString> { pdf });
    const auto words = Words(pdf);
    // The top line starts with the date of printing, so the expectation is built from the current
    // date.
    const QString today = FormatDate(QDate::currentDate());
    struct Case {
        double x, y;
        QString text;
    } cases[] = {
        { 0, 95, today + " | Jürgen Müller | P-17" },
        { 334, 95, "Seite 1/2" },
        { 18, 186, "M e s s p r o t o k o l l" },
        { 10, 264, "Patient-Nr.:" },
        { 90, 264, "P-17" },
        { 90, 280, "Jürgen Müller" },
        { 90, 318, "Hauptstraße 5a" },
        { 90, 336, "80331 München" },
        { 308, 264, "männlich" },
        { 308, 282, "02.04.1960" },
        { 308, 300, "180 cm" },
        { 308, 318, "81 kg" },
        { 234, 336, "BMI:" },
        { 308, 336, "25,00" }, // the decimal comma whatever the system locale
        { 90, 376, "Alpha, Zeta" },
        { 146, 405, "privat, Allianz" },
        { 146, 423, "V-9" },
        { 146, 441, "12 345" },
        { 90, 475, "Sehhilfe links, Schuheinlage links und rechts" },
        { 90, 489, "Aufbißbehelf, Brille" },
        { 10, 520, "Händigkeit:" },
        { 90, 520, "links" },
        { 37, 600, "Tremora 6" },
    };
    for (const Case& k : cases) {
        // BX and BY add the body panel's offset (33, 1); TextAt takes words starting within 1.5
        // units of x on a line whose top is within 3 units of y.
        QString got = TextAt(words, 1, BX(k.x), BY(k.y));
        // The letter-spaced title may come back split or joined; all blanks are removed, each
        // character is split off and the rest joined by single blanks. Example: "Mess protokoll"
        // becomes "Messprotokoll", then " M e s s p r o t o k o l l " once joined, because
        // split("") yields an empty piece at each end, and trimmed() removes those outer blanks.
        if (k.text.startsWith("M e s s")) // letter spacing: pdftotext may split the title
            got = got.remove(' ').split("").join(' ').trimmed();
        EXPECT_EQ(got, k.text) << "at " << k.x << "," << k.y;
    }
}

TEST_F(PatientSheet, BareRecordPrintsDashesStatutoryAndNoHandedness)
{
    const auto words = Words(Print(bare));
    // A height of 0 gives no BMI, only dashes.
    EXPECT_EQ(TextAt(words, 1, BX(308), BY(336)), "--");
    EXPECT_EQ(TextAt(words, 1, BX(146), BY(405)), "gesetzlich,");
    EXPECT_EQ(TextAt(words, 1, BX(308), BY(300)), "0 cm");
    // Only the birth date's place at (308, 282) is checked for being empty.
    for (const PdfWord& w : words) // no birth date, no handedness, no groups
        EXPECT_FALSE(w.page == 1 && (std::abs(w.x - BX(308)) < 1 && std::abs(w.y - BY(282)) < 3))
            << w.text.toStdString();
}

TEST_F(PatientSheet, PageTwoAndAPatientWithoutPainRecordAfterOne)
{
    const auto words = Words(Print(full));
    // section() drops the leading date, so this check does not depend on the day of printing.
    EXPECT_EQ(TextAt(words, 2, BX(0), BY(95)).section(" | ", 1), "Jürgen Müller | P-17");
    EXPECT_EQ(TextAt(words, 2, BX(334), BY(95)), "Seite 2/2");
    EXPECT_EQ(TextAt(words, 2, BX(12), BY(288)), "Schmerzintensität (0-10): 6");
    EXPECT_EQ(TextAt(words, 2, BX(146), BY(173)), "1. Schwindel");
    EXPECT_EQ(TextAt(words, 2, BX(146), BY(215)), "3. Sturzgefahr");
    EXPECT_EQ(TextAt(words, 2, BX(18), BY(364)), "1. Ibuprofen");
    EXPECT_EQ(TextAt(words, 2, BX(146), BY(364)), "morgens | abends");
    EXPECT_EQ(TextAt(words, 2, BX(18), BY(389)), "3. Tee");
    EXPECT_EQ(TextAt(words, 2, BX(12), BY(470)), "Übungen täglich.");
    EXPECT_EQ(TextAt(words, 2, BX(4), BY(446 + 2)), "Anmerkungen / Dokumentation:");
    // Body y 376 is the second medication's row, between the first (364) and the third (389).
    for (const PdfWord& w : words) // the empty second medication prints no intake times
        EXPECT_FALSE(w.page == 2 && std::abs(w.y - BY(376)) < 3) << w.text.toStdString();
    // ReportSources points painMap at the fixture's pain state, and printing leaves the stored
    // record's value there.
    EXPECT_EQ(pain.PainValue, 6);

    // The next patient has no pain record: nothing of the first one's stays.
    const auto next = Words(Print(bare));
    // The bare patient stores no pain record; value 0 and no selected body site show the previous
    // patient's record was cleared, not kept.
    EXPECT_EQ(TextAt(next, 2, BX(12), BY(288)), "Schmerzintensität (0-10): 0");
    EXPECT_EQ(pain.PainValue, 0);
    EXPECT_EQ(std::count(pain.BodyMapSelection.begin(), pain.BodyMapSelection.end(), 1), 0);
}

TEST_F(PatientSheet, DocumentSettingsAndCustomerHeader)
{
    state.CustomerHeaderData.SetLine(0, "Praxis für Physiotherapie");
    state.CustomerHeaderData.SetLine(3, "Tel. 0731 4711");
    const QString pdf = Print(full);
    const auto info = Info(pdf);
    EXPECT_EQ(info.value("Author"), "Tremora PDF Generator");
    EXPECT_EQ(info.value("Creator"), "Tremora6");
    // The creation date is a fixed stamp, not the time of printing.
    EXPECT_TRUE(info.value("CreationDate").startsWith("2012-03-05T07:34:28"))
        << info.value("CreationDate").toStdString();
    EXPECT_EQ(info.value("Pages"), "2");
    EXPECT_TRUE(info.value("Page size").startsWith("595 x 842 pts (A4)")) << info.value("Page size").toStdString();

    // qpdf reads the document catalog directly, which pdfinfo does not show: the viewer
    // preferences must ask to fit and center the window, and no outline may be present.
    QPDF q;
    q.processFile(QFile::encodeName(pdf).constData());
    QPDFObjectHandle prefs = q.getRoot().getKey("/ViewerPreferences");
    ASSERT_TRUE(prefs.isDictionary());
    EXPECT_TRUE(prefs.getKey("/FitWindow").getBoolValue());
    EXPECT_TRUE(prefs.getKey("/CenterWindow").getBoolValue());
    EXPECT_FALSE(q.getRoot().hasKey("/Outlines"));

    const auto words = Words(pdf);
    for (int page : { 1, 2 }) {
        EXPECT_EQ(TextAt(words, page, 199, 24), "Praxis für Physiotherapie");
        EXPECT_EQ(TextAt(words, page, 199, 67), "Tel. 0731 4711");
    }
}

// Result pages use other settings: no Creator entry and a different fixed creation date.
TEST_F(PatientSheet, ResultPageSettingsHaveNoCreator)
{
    ReportDocument doc;
    doc.settings = ResultPageSettings();
    doc.pages.emplace_back();
    const QString path = tmp.file("result.pdf");
    QString error;
    // RenderPdf renders to bytes, and WritePrivateFile writes them, with any error text shown on
    // failure.
    ASSERT_TRUE(WritePrivateFile(path, RenderPdf(doc, &error), &error)) << error.toStdString();
    const auto info = Info(path);
    EXPECT_FALSE(info.contains("Creator"));
    EXPECT_TRUE(info.value("CreationDate").startsWith("2011-11-01T08:52:27"));
}

TEST_F(PatientSheet, FileNameModeAndReplacedName)
{
    // A pinned tick source makes the file name predictable; the empty function afterwards removes
    // the pin before any other test runs.
    SetTickSource([] { return 0xFFFFFFFEu; });
    const QString pdf = Print(full);
    SetTickSource({});
    EXPECT_EQ(pdf, state.TempDir + "~tmp-2.pdf");
    struct stat st { };
    ASSERT_EQ(::lstat(QFile::encodeName(pdf).constData(), &st), 0);
    // The report is readable by its owner only, and the temporary folder is open to its owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(QFile::encodeName(state.TempDir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted under the next name is replaced, never written through.
    const QString target = tmp.file("victim.txt");
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    // A symbolic link is planted where the name for 5 would be written; the write must replace the
    // link itself and leave its target's "keep" unchanged.
    const QString next = ReportFileName(state.TempDir, 5);
    ASSERT_TRUE(QFile::link(target, next));
    QString error;
    ASSERT_TRUE(WritePrivateFile(next, "%PDF-new", &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(next).isSymLink());
    QFile check(target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep");
}

// A temporary folder that is a symbolic link is refused: nothing lands in its target, nothing is
// opened, and one error is reported.
TEST_F(PatientSheet, LinkedTemporaryFolderIsRefused)
{
    const QString elsewhere = tmp.file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, tmp.file("linked")));
    state.TempDir = tmp.file("linked") + "/";
    OpenPatient(full);
    EXPECT_TRUE(reports->PrintPatientSheet().isEmpty());
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(opener.opened.empty());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
}

// A print whose temporary folder cannot be used, or takes no file (a full
// disk), prints nothing and says so in one box: what happened and why with its
// path quoted, that nothing was printed, what to do.
TEST(PrintFolder, FolderThatCannotBeUsedPrintsNothingAndSaysWhy)
{
    // Runs without the database fixture: only a temporary folder, a message recorder and an opener
    // spy are needed to call PrintToPdf.
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    OpenerSpy opener;
    const QString temp = tmp.file("temp");
    const QString kessmar = temp + "/Kessmar";
    struct Case {
        const char* name;
        std::function<void()> make;
        QString says;  // what happened and why
        bool asUser;   // without root's rights
        bool written;  // the folder is there; the file in it cannot be written
    };
    const Case cases[] = {
        { "read-only temporary folder",
            [&] { ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0555), 0); },
            "Der Ordner „" + kessmar + "“ kann nicht angelegt werden: " + SystemReason(EACCES), true, false },
        { "a file in its place",
            [&] {
                // A plain file takes the folder's name, so the folder can neither be created nor
                // used.
                QFile file(kessmar);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            },
            NotAFolderText(kessmar), false, false },
        // The file size limit refuses the write as a full disk does.
        { "a folder of its own that takes no file",
            [&] { ASSERT_TRUE(QDir().mkpath(kessmar)); },
            "Die Datei „" + kessmar + "/~tmp", false, true },
    };
    // The unprivileged user passes through the test's folder.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0711), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        ::chmod(QFile::encodeName(temp).constData(), 0755);
        QDir(temp).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(temp));
        c.make();
        QString printed;
        {
            // Both guards live only inside this block, so root's rights and the file size limit
            // are back before the checks below run.
            std::optional<t6test::WithoutRootRights> user;
            if (c.asUser) {
                user.emplace();
                // If rights cannot be dropped, the case would pass for the wrong reason, so the
                // test stops here.
                ASSERT_TRUE(user->holds());
            }
            std::optional<t6test::FileSizeLimit> full;
            // A 64-byte limit lets the folder be made but makes the write fail, as a full disk
            // would.
            if (c.written)
                full.emplace(64);
            printed = PrintToPdf(ReportDocument {}, kessmar + "/");
        }
        EXPECT_TRUE(printed.isEmpty());
        EXPECT_TRUE(opener.opened.empty());
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
        const QString text = messages.messages[0].text;
        EXPECT_TRUE(text.startsWith(c.says)) << text.toStdString();
        EXPECT_TRUE(text.contains("nichts gedruckt")) << text.toStdString();
        // Checks that the message never nests one bracket inside another.
        EXPECT_FALSE(text.contains("))")) << "no bracket inside another";
        if (c.written) {
            // What to do names the folder, quoted.
            EXPECT_TRUE(text.contains(QuotedPath(kessmar))) << text.toStdString();
            // The failed write leaves no file behind, hidden ones included.
            EXPECT_EQ(QDir(kessmar).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        } else {
            // In the two folder cases the reason must be the German text, not the system's
            // wording.
            EXPECT_FALSE(text.contains("(System:")) << "the reason in German, not the system's words";
        }
    }
    ::chmod(QFile::encodeName(temp).constData(), 0755);
}

// A logo file that starts like a BMP but does not decode gives exactly one message, and the sheet
// is still printed with both pages.
TEST_F(PatientSheet, LogoThatDoesNotDecodePrintsWithOneMessage)
{
    QFile bad(tmp.file("logo.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("BM broken");
    bad.close();
    state.ProgramSettings.Kundenlogo = tmp.file("logo.bmp");
    const QString pdf = Print(full);
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(Info(pdf).value("Pages"), "2");
}

TEST_F(PatientSheet, WithoutAPdfViewerTheFileIsNamedInAMessage)
{
    // The opener now reports failure; the fixture's spy is kept and put back right after printing.
    const DocumentOpener spy = SetDocumentOpener([](const QUrl&) { return false; });
    OpenPatient(full);
    const QString pdf = reports->PrintPatientSheet();
    SetDocumentOpener(spy);
    ASSERT_FALSE(pdf.isEmpty());
    // The report file is written even though it could not be opened.
    EXPECT_TRUE(QFileInfo(pdf).size() > 0) << "the report stays written";
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(pdf)) << messages.messages[0].text.toStdString();
    EXPECT_TRUE(messages.messages[0].text.contains("kein Programm")) << messages.messages[0].text.toStdString();
    EXPECT_TRUE(messages.messages[0].text.contains("beim nächsten Programmstart gelöscht"))
        << "the report lies in the temporary folder";
}
