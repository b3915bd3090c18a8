#pragma once
// The content of a test measurement row, made from its writer's tag, its
// index and its size, so that a reader can tell a whole row from a torn one.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/data/tdm1.h"

namespace t6test {

struct MeasurementPattern {
    QString tag;
    int index = 0;
    int size = 0;

    QByteArray header() const { return QStringLiteral("%1:%2:%3").arg(tag).arg(index).arg(size).toLatin1(); }
    QByteArray data() const
    {
        QByteArray d(size, '\0');
        quint32 x = quint32(qHash(tag)) ^ quint32(index * 2654435761u);
        for (int i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            d[i] = char(x >> 24);
        }
        return d;
    }

    // The pattern a stored header names; false when it is not one of ours.
    static bool FromHeader(const QByteArray& header, MeasurementPattern* out)
    {
        const QList<QByteArray> parts = header.split(':');
        if (parts.size() != 3)
            return false;
        out->tag = QString::fromLatin1(parts[0]);
        out->index = parts[1].toInt();
        out->size = parts[2].toInt();
        return true;
    }
};

// Stores the pattern as a type-100 row of the patient, dated now, and
// commits it (retaining). Database errors propagate.
inline void SavePatternRow(t6::TDM1& dm, int patient, const MeasurementPattern& m)
{
    dm.Messungen.append();
    dm.Messungen.setField(QStringLiteral("PATIENT"), patient);
    dm.Messungen.setField(QStringLiteral("TYP"), 100);
    dm.Messungen.setField(QStringLiteral("DATUM"), QDateTime::currentDateTime());
    dm.Messungen.setField(QStringLiteral("HEADER"), m.header());
    dm.Messungen.setField(QStringLiteral("DATEN"), m.data());
    dm.Messungen.post();
    dm.CommitRetaining();
}

} // namespace t6test
