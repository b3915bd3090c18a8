/*
 * Prints a report: the document is rendered to PDF bytes, written into a new owner-only file in
 * the private temporary folder, and handed to the PDF opener. ReportFileName names the file from
 * the tick count. WritePrivateFile creates the file without following links and removes a
 * half-written result. PrintToPdf runs these steps in order and checks the folder before anything
 * is rendered.
 */
#include "reports/print_to_pdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/file_io.h"
#include "platform/common/messages.h"
#include "platform/common/path_text.h"
#include "platform/common/private_dir.h"
#include "platform/common/tick_count.h"
#include "platform/shell/shell.h"

namespace t6 {

QString ReportFileName(const QString& tempDir, std::uint32_t tick)
{
    QString dir = tempDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // The tick is printed as a signed number, so a count of 4294967295 gives "~tmp-1.pdf"; two
    // prints within the same tick share one name.
    return dir + QStringLiteral("~tmp%1.pdf").arg(static_cast<std::int32_t>(tick));
}

bool WritePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray p = QFile::encodeName(path);
    const auto fail = [&](const char* what) {
        if (error)
            *error = FileNotWrittenText(path, errno);
        Q_UNUSED(what);
        return false;
    };
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(p.constData(), kFlags, 0600);
    // An existing name triggers exactly one removal and one retry; if the name reappears between
    // the two, the second open fails and the call reports that.
    if (fd < 0 && errno == EEXIST) {
        // unlink removes a link itself, never what it points to.
        if (::unlink(p.constData()) != 0)
            return fail("unlink");
        fd = ::open(p.constData(), kFlags, 0600);
    }
    if (fd < 0)
        return fail("open");
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 may leave errno unset; ENOSPC is then reported.
            const int saved = errno ? errno : ENOSPC;
            ::close(fd);
            ::unlink(p.constData());
            // close and unlink may change errno, so the write's own code is restored before the
            // message is built.
            errno = saved;
            return fail("write");
        }
        done += n;
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(p.constData());
        errno = saved;
        return fail("close");
    }
    return true;
}

QString PrintToPdf(const ReportDocument& document, const QString& tempDir)
{
    QString error;
    PrivateDirProblem problem;
    // The folder is checked before rendering, so a bad folder costs no rendering work.
    if (EnsurePrivateDir(tempDir, &problem).isEmpty()) {
        ShowError(problem.Text(QCoreApplication::translate(
            "Report", "Die Ausdrucke entstehen in diesem Ordner; es wurde deshalb nichts gedruckt.")));
        return {};
    }
    const QByteArray bytes = RenderPdf(document, &error);
    if (bytes.isEmpty()) {
        ShowError(error);
        return {};
    }
    const QString path = ReportFileName(tempDir, TickCount());
    if (!WritePrivateFile(path, bytes, &error)) {
        ShowError(error + QStringLiteral("\n\n")
            + QCoreApplication::translate("Report",
                "Es wurde nichts gedruckt. Sorgen Sie dafür, dass Ihr Benutzerkonto im Ordner %1 schreiben darf "
                "und auf seinem Datenträger Platz ist, und drucken Sie dann erneut.")
                  .arg(QuotedPath(QFileInfo(path).absolutePath())));
        return {};
    }
    // The file is written either way; without a viewer the user is told
    // where it lies.
    OpenPdf(path, tempDir);
    return path;
}

} // namespace t6
