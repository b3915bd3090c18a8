// The manuals the build writes beside the program, read back with poppler.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "platform/common/messages.h"
#include "platform/common/child_process.h"

namespace {

// Gives back the tool's standard output decoded as UTF-8, or an empty string when it runs longer
// than 60 s or exits non-zero, so a missing poppler tool fails the text and page checks below
// rather than the run.
QString RunTool(const QString& program, const QStringList& args)
{
    t6::ChildProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ManualPdf, BothLanguagesExistWithTitleAndTheirPages)
{
    // T6_BINARY_DIR is set at build time; the manuals are looked for in bin/pdf under it.
    const QString folder = QStringLiteral(T6_BINARY_DIR) + "/bin/pdf/";
    struct Case {
        const char* file;
        const char* title;
        const char* mustMention;
    } cases[] = {
        {"Benutzerhandbuch Tremora 6.pdf", "Benutzerhandbuch Tremora 6", "Datensicherung"},
        {"User Manual Tremora 6.pdf", "User Manual Tremora 6", "Backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder + QString::fromUtf8(c.file);
        ASSERT_TRUE(QFile::exists(path));
        const QString text = RunTool("pdftotext", {"-enc", "UTF-8", path, "-"});
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.mustMention)));
        const QString info = RunTool("pdfinfo", {path});
        // pdfinfo prints a line such as "Pages:  12", and the first group captures the digits.
        const auto pages = QRegularExpression("Pages:\\s+(\\d+)").match(info);
        ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
        const int n = pages.captured(1).toInt();
        EXPECT_GE(n, 2);
        EXPECT_LE(n, 100);  // the manual grows with the windows; this only catches a runaway layout
        // pdfinfo lists the document's Title field, so the title must also be in the PDF's
        // metadata, not only in its text.
        EXPECT_TRUE(info.contains(QString::fromUtf8(c.title)));  // document title
    }
}

}  // namespace
