#pragma once
// The two binary settings records kept as fixed-size bytes, as stored:
// CustomerHeader ("Kundendaten", four report header lines) and
// PracticeDetails (the practice's contact details). Each text is one length
// byte followed by room for its characters in Windows-1252; bytes behind the
// length carry no meaning. A length byte larger than its field reads as the
// field's width, so no text reaches into the next one.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/common/cp1252.h"

namespace t6 {

namespace shortstring {
// Text of a length-prefixed field of `width` characters at p.
inline QString Read(const std::uint8_t* p, int width)
{
    const int len = std::min<int>(p[0], width);
    return FromCp1252(reinterpret_cast<const char*>(p + 1), len);
}
// Holds the length byte at p (offset in a record of which `given` bytes
// were stored) to the field's width and to the stored bytes.
inline void ClampLength(std::uint8_t* p, int offset, int width, qsizetype given)
{
    const qsizetype stored = std::max<qsizetype>(0, given - offset - 1);
    p[0] = static_cast<std::uint8_t>(std::min<qsizetype>({qsizetype(p[0]), qsizetype(width), stored}));
}
// Stores text (cut to width characters) with its length; the rest is zeroed.
inline void Write(std::uint8_t* p, int width, const QString& text)
{
    const QByteArray bytes = ToCp1252(text).left(width);
    std::fill(p, p + 1 + width, std::uint8_t(0));
    p[0] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), p + 1);
}
}  // namespace shortstring

struct CustomerHeader {
    static constexpr int kLines = 4;
    static constexpr int kLineChars = 35;
    static constexpr int kLineSize = 36;
    static constexpr int kSize = kLines * kLineSize;  // 144

    std::array<std::uint8_t, kSize> bytes{};

    QString Line(int i) const
    {
        return i >= 0 && i < kLines ? shortstring::Read(bytes.data() + i * kLineSize, kLineChars) : QString();
    }
    void SetLine(int i, const QString& text)
    {
        if (i >= 0 && i < kLines)
            shortstring::Write(bytes.data() + i * kLineSize, kLineChars, text);
    }
    QByteArray ToBytes() const { return QByteArray(reinterpret_cast<const char*>(bytes.data()), kSize); }
    // Takes as many bytes as are given (at most 144) over a zeroed record;
    // length bytes are held to 35 and to the bytes actually given.
    static CustomerHeader FromBytes(QByteArrayView data)
    {
        CustomerHeader h;
        const auto n = std::min<qsizetype>(data.size(), kSize);
        std::copy(data.begin(), data.begin() + n, h.bytes.begin());
        for (int i = 0; i < kLines; ++i)
            shortstring::ClampLength(h.bytes.data() + i * kLineSize, i * kLineSize, kLineChars, data.size());
        return h;
    }
};

struct PracticeDetails {
    enum Field { Name, Institut, Strasse, Hausnummer, PLZ, Ort, Land, Telefon, Fax, EMail, URL, FieldCount };
    static constexpr std::array<int, FieldCount> kWidths{50, 50, 50, 10, 10, 40, 30, 20, 20, 50, 50};
    static constexpr int kSize = 391;

    std::array<std::uint8_t, kSize> bytes{};

    static constexpr int Offset(Field f)
    {
        int o = 0;
        for (int i = 0; i < f; ++i)
            o += kWidths[i] + 1;
        return o;
    }
    static constexpr int Width(Field f) { return kWidths[f]; }

    QString Text(Field f) const
    {
        return f >= 0 && f < FieldCount ? shortstring::Read(bytes.data() + Offset(f), Width(f)) : QString();
    }
    void SetText(Field f, const QString& text)
    {
        if (f >= 0 && f < FieldCount)
            shortstring::Write(bytes.data() + Offset(f), Width(f), text);
    }
    QByteArray ToBytes() const { return QByteArray(reinterpret_cast<const char*>(bytes.data()), kSize); }
    // As CustomerHeader::FromBytes: at most 391 bytes over a zeroed record,
    // each length held to its field and to the bytes actually given.
    static PracticeDetails FromBytes(QByteArrayView data)
    {
        PracticeDetails d;
        const auto n = std::min<qsizetype>(data.size(), kSize);
        std::copy(data.begin(), data.begin() + n, d.bytes.begin());
        for (int f = 0; f < FieldCount; ++f) {
            const int o = Offset(Field(f));
            shortstring::ClampLength(d.bytes.data() + o, o, kWidths[f], data.size());
        }
        return d;
    }
};
static_assert(PracticeDetails::Offset(PracticeDetails::FieldCount) == PracticeDetails::kSize);

}  // namespace t6
