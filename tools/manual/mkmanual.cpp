// Builds a user manual PDF from its Markdown source:
//   t6_mkmanual <source.md> <output.pdf>
// The first level-one heading is the document's title.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: t6_mkmanual <source.md> <output.pdf>\n");
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QString markdown = QString::fromUtf8(source.readAll());
    const QRegularExpressionMatch heading =
        QRegularExpression(QStringLiteral("^# (.+)$"), QRegularExpression::MultilineOption).match(markdown);
    const QString title = heading.hasMatch() ? heading.captured(1).trimmed() : QFileInfo(args[2]).baseName();

    const QFileInfo output(args[2]);
    if (!QDir().mkpath(output.absolutePath())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(output.absolutePath()));
        return 1;
    }

    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);

    QPdfWriter writer(output.absoluteFilePath());
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tremora 6"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // print() lays the text out on the writer's pages with its own margins of
    // 2 cm and numbers them; the page itself therefore has none.
    document.print(&writer);
    if (!QFileInfo(output.absoluteFilePath()).size()) {
        std::fprintf(stderr, "nothing written to %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
