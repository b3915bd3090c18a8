#pragma once
// Text in the database, in blobs and in binary settings records is
// Windows-1252; this is the one place where it is converted.
#include <QByteArray>
#include <QString>

namespace t6 {

// Decodes Windows-1252 bytes. The five undefined bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control with the same number, as Windows does.
QString FromCp1252(const QByteArray& bytes);
QString FromCp1252(const char* data, int size);

// Encodes to Windows-1252; characters without a code become '?'.
QByteArray ToCp1252(const QString& text);

// True when every character of text has a Windows-1252 code.
bool IsCp1252Encodable(const QString& text);

}  // namespace t6
