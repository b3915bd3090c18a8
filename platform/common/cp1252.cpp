/*
 * Converts between Windows-1252 bytes and QString. Bytes below 0x80 and from 0xA0 up keep their
 * number as the code point, and 0x80..0x9F go through the kHigh table in both directions.
 * EncodeChar does the reverse lookup that ToCp1252 and IsCp1252Encodable share.
 */
#include "cp1252.h"

namespace t6 {
namespace {

// Unicode code points of the bytes 0x80..0x9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the byte for c, or -1 when there is none. For example, U+20AC is found at table index 0
// and gives 0x80, while U+0100 fits neither range nor table and gives -1.
int EncodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

}  // namespace

QString FromCp1252(const char* data, int size)
{
    QString out;
    out.reserve(size);
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b < 0xA0)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(static_cast<char16_t>(b)));
    }
    return out;
}

QString FromCp1252(const QByteArray& bytes) { return FromCp1252(bytes.constData(), int(bytes.size())); }

QByteArray ToCp1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so a character outside the Basic Multilingual Plane yields two '?',
    // one for each surrogate half.
    for (QChar ch : text) {
        const int code = EncodeChar(ch.unicode());
        out.append(code < 0 ? '?' : static_cast<char>(code));
    }
    return out;
}

bool IsCp1252Encodable(const QString& text)
{
    for (QChar ch : text)
        if (EncodeChar(ch.unicode()) < 0)
            return false;
    return true;
}

}  // namespace t6
