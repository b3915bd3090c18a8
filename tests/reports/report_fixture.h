#pragma once
// Reading finished reports back with poppler's tools, and a data module on a
// fresh embedded database with the report sources of the program.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>

#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "platform/firebird/database.h"
#include "platform/i18n/string_table.h"
#include "platform/shell/shell.h"
#include "reports/print_to_pdf.h"
#include "reports/report_windows.h"
#include "test_database.h"
#include "test_support.h"
#include "platform/common/child_process.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace rtest {

struct PdfWord {
    int page;
    double x, y, right;
    QString text;
};

inline QString Run(const QString& program, const QStringList& args)
{
    t6::ChildProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every word of the file with its page (1-based) and top-left corner, in
// report units (pdftotext gives PDF points: a unit is printed as
// kPointsPerUnit points).
inline std::vector<PdfWord> Words(const QString& pdf)
{
    const QString html = Run("pdftotext", { "-bbox", pdf, "-" });
    std::vector<PdfWord> out;
    int page = 0;
    static const QRegularExpression re(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        constexpr double k = t6::page::kPointsPerUnit;
        out.push_back({ page, m.captured(1).toDouble() / k, m.captured(2).toDouble() / k, m.captured(3).toDouble() / k,
            QTextDocumentFragment::fromHtml(m.captured(4)).toPlainText() });
    }
    return out;
}

// The words of one line that start at x (within 1.5 units) and follow each
// other closely, joined with blanks; the line's top lies within 3 units of y.
inline QString TextAt(const std::vector<PdfWord>& words, int page, double x, double y)
{
    std::vector<PdfWord> line;
    for (const PdfWord& w : words)
        if (w.page == page && std::abs(w.y - y) < 3 && w.x > x - 1.5)
            line.push_back(w);
    std::sort(line.begin(), line.end(), [](auto& a, auto& b) { return a.x < b.x; });
    if (line.empty() || std::abs(line.front().x - x) > 1.5)
        return QStringLiteral("<nothing at %1,%2>").arg(x).arg(y);
    QStringList parts;
    double right = line.front().x;
    for (const PdfWord& w : line) {
        if (w.x - right > 6) // the next label
            break;
        parts << w.text;
        right = w.right;
    }
    return parts.join(' ');
}

// Every word of every page ends inside the body's right edge (where the
// page's right margin begins), and a word starting with `mustShow` is
// among them (shortened or not).
inline void ExpectWordsInsideThePage(const QString& pdf, const char* what, const QString& mustShow)
{
    const double rightEdge = t6::page::kBodyX + t6::page::kBodyWidth;
    const auto words = Words(pdf);
    ASSERT_FALSE(words.empty()) << what;
    bool seen = false;
    for (const PdfWord& w : words) {
        EXPECT_LE(w.right, rightEdge + 0.5) << what << ": \"" << w.text.toStdString() << "\" ends at " << w.right;
        EXPECT_GE(w.x, 0) << what;
        seen = seen || w.text.startsWith(mustShow);
    }
    EXPECT_TRUE(seen) << what << ": " << mustShow.toStdString();
}

// The words that start inside a box (page positions in report units) in
// reading order, joined with blanks; each of them must also end inside it.
inline QString TextInBox(const std::vector<PdfWord>& words, int page, const QRectF& box)
{
    std::vector<PdfWord> in;
    for (const PdfWord& w : words)
        if (w.page == page && w.y > box.top() - 3 && w.y < box.bottom() && w.x > box.left() - 1.5 && w.x < box.right())
            in.push_back(w);
    std::sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.y < b.y; });
    // Words within 2 units of a line's first word's top are on that line.
    for (std::size_t start = 0; start < in.size();) {
        std::size_t end = start;
        while (end < in.size() && in[end].y - in[start].y < 2)
            ++end;
        std::sort(in.begin() + long(start), in.begin() + long(end), [](auto& a, auto& b) { return a.x < b.x; });
        start = end;
    }
    QStringList parts;
    for (const PdfWord& w : in) {
        EXPECT_LE(w.right, box.right() + 0.5) << '"' << w.text.toStdString() << "\" leaves its box";
        parts << w.text;
    }
    return parts.join(' ');
}

// Long names as the columns hold them (50 characters at most).
struct LongNameCase {
    const char* what;
    QString first, surname;
};
inline std::vector<LongNameCase> LongNameCases()
{
    return {
        { "many first names, long surname", "Maximiliane Theodora Friederike Anastasia Luisa Jo",
            "Hohenzollern-Sigmaringen von Wittelsbach-Habsburg" },
        { "one long first name", "Maximilianetheodorafriederikeanastasialuisamarieke", "Hohenzollern-Sigmaringen" },
        { "short first name, wide surname", "Eva",
            QString("Wolkenmeyer-Mühlhausen-Wittgenstein-WWWWWWWWWWWWWW").left(50) },
        { "no first name", "", "Hohenzollern-Sigmaringen von Wittelsbach-Habsburg" },
    };
}

// A name printed in a box: the surname whole (followed by `after`), and the
// first names at least by their initial.
inline void ExpectNameWhole(const std::vector<PdfWord>& words, int page, const QRectF& box, const LongNameCase& c,
    const QString& after, const char* where)
{
    const QString text = TextInBox(words, page, box);
    EXPECT_TRUE(text.contains(c.surname + after)) << where << ", " << c.what << ": " << text.toStdString();
    if (!c.first.isEmpty()) {
        const int at = int(text.indexOf(c.surname));
        EXPECT_TRUE((at > 0 && text.left(at).contains(c.first.left(1) + QLatin1Char('.'))) || text.contains(c.first))
            << where << ", " << c.what << ": " << text.toStdString();
    }
}

// pdfinfo's "Name: value" lines (dates as ISO 8601).
inline QMap<QString, QString> Info(const QString& pdf)
{
    QMap<QString, QString> out;
    for (const QString& line : Run("pdfinfo", { "-isodates", pdf }).split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            out.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return out;
}

// Catches the documents handed to the desktop.
class OpenerSpy {
public:
    OpenerSpy()
    {
        previous_ = t6::SetDocumentOpener([this](const QUrl& url) {
            opened.push_back(url.toLocalFile());
            return true;
        });
    }
    ~OpenerSpy() { t6::SetDocumentOpener(previous_); }
    std::vector<QString> opened;

private:
    t6::DocumentOpener previous_;
};

// A stored pain record with the given points (1..19) selected.
inline QByteArray PainRecord(std::initializer_list<int> points, int value)
{
    t6::PainMapState s;
    for (int p : points)
        s.BodyMapSelection[size_t(p - 1)] = 1;
    s.PainValue = value;
    return t6::EncodePainMap(s);
}

// A page body position as pdftotext reports it (the body panel lies at 33, 1).
inline double BX(double x)
{
    return 33 + x;
}
inline double BY(double y)
{
    return 1 + y;
}

// A text expected on page 1 at body position (x, y).
struct TextPlace {
    double x, y;
    QString text;
};
inline void ExpectTextsAt(const std::vector<PdfWord>& words, std::initializer_list<TextPlace> places)
{
    for (const TextPlace& k : places)
        EXPECT_EQ(TextAt(words, 1, BX(k.x), BY(k.y)), k.text) << "at " << k.x << "," << k.y;
}

// Prints doc into folder: the file is written, handed to the desktop alone
// and readable by its owner only. Call with ASSERT_NO_FATAL_FAILURE.
inline void PrintPrivately(const t6::ReportDocument& doc, const QString& folder, QString* pdf)
{
    OpenerSpy opener;
    *pdf = t6::PrintToPdf(doc, folder);
    ASSERT_FALSE(pdf->isEmpty());
    ASSERT_EQ(opener.opened, std::vector<QString> { *pdf });
    EXPECT_EQ(QFileInfo(*pdf).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
}

class ReportDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(tmp.path());
        ASSERT_TRUE(dm.DataModuleCreate(created.folders, created.connection));
        messages.messages.clear();
        state.TempDir = tmp.path() + "/Kessmar/";
        const t6::LabelTexts t = t6::LoadLabelTexts();
        for (int i = 0; i < 19; ++i)
            state.Labels.BodySiteNames[size_t(i)] = t.bodySiteNames.value(i);
        for (int i = 0; i < 6; ++i)
            state.Labels.IntakeTimeNames[size_t(i)] = t.intakeTimeNames.value(i);
        figure = QImage(170, 340, QImage::Format_RGB32);
        figure.fill(Qt::white);
        t6::ReportSources src;
        src.state = &state;
        src.dm = &dm;
        src.practiceFields = [this] { return practice; };
        src.painMap = &pain;
        src.bodyFigure = [this] { return figure; };
        reports = std::make_unique<t6::ReportWindows>(src);
    }

    int AddPatient(const QVariantMap& values)
    {
        const int counter = int(db().generatorNext("PATIENT_COUNTER"));
        QStringList columns { "COUNTER" };
        QVariantList params { counter };
        QStringList marks { "?" };
        for (auto it = values.begin(); it != values.end(); ++it) {
            columns << it.key();
            params << it.value();
            marks << "?";
        }
        db().execute(QString("insert into PATIENTEN (%1) values (%2)").arg(columns.join(","), marks.join(",")), params);
        dm.CommitRetaining();
        return counter;
    }

    int AddGroup(const QString& name)
    {
        const int counter = int(db().generatorNext("GEN_GRUPPEN_ID"));
        db().execute("insert into GRUPPEN (COUNTER, NAME) values (?, ?)", { counter, name });
        dm.CommitRetaining();
        return counter;
    }

    void OpenPatient(int counter)
    {
        dm.Patienten.setSql(QStringLiteral("Select * from Patienten where Counter = :C"));
        dm.Patienten.setParam("C", counter);
        dm.Patienten.open();
    }

    t6::fb::Database& db() { return dm.IBDatabase1; }

    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    t6::TDM1 dm;
    t6::AcquisitionState state;
    std::array<QString, 11> practice;
    t6::PainMapState pain;
    QImage figure;
    std::unique_ptr<t6::ReportWindows> reports;
};

} // namespace rtest
