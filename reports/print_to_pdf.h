#pragma once
// The print sequence of every report: the document goes into a new file
// "~tmp<tick>.pdf" in the user's private temporary folder and is opened with
// the desktop's handler (t6::OpenDocument; tests replace the opener there).
#include <QByteArray>
#include <QString>

#include "reports/report_document.h"

namespace t6 {

// "<tempDir>~tmp<tick>.pdf" with the tick count as a signed 32-bit number;
// tempDir ends with a '/'.
QString ReportFileName(const QString& tempDir, std::uint32_t tick);

// Writes bytes into a new file of mode 0600, created exclusively and never
// through a link: a file or link of that name already there is removed
// first (the name is taken over, as a print in the same millisecond
// replaces the previous one). False with a German *error on failure; a
// partly written file is removed.
bool WritePrivateFile(const QString& path, const QByteArray& bytes, QString* error);

// Renders the document, writes it into tempDir (which must be the user's
// own folder, mode 0700, not a link: it is checked and created if missing)
// and opens it. Returns the file's path; on failure shows one German
// message and returns an empty string (nothing is opened). When the desktop
// cannot open the written file, NoPdfViewerMessage is shown and the path is
// still returned.
QString PrintToPdf(const ReportDocument& document, const QString& tempDir);

} // namespace t6
