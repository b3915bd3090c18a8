/*
 * Parses a line-based description of live devices into a LiveDeviceConfig that starts from its
 * defaults. Each line is a key followed by words, and text after # is ignored. A bad line is
 * skipped with a German note naming its line, while good lines set fields or add a module, with
 * later lines overwriting earlier ones. LoadLiveDeviceConfig feeds a file to this parser and falls
 * back to the built-in text when the file is unreadable or too large.
 */
#include "platform/devices/live_config.h"

#include <QFile>

namespace t6 {
namespace {

// Larger files are refused whole rather than parsed in part.
constexpr qint64 kMaxConfigBytes = 64 * 1024;

// A base-10 integer in the inclusive range min..max; on failure out keeps its old value, so a
// field read directly stays as it was.
bool ReadInt(const QString& word, int min, int max, int& out)
{
    bool ok = false;
    const int v = word.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    out = v;
    return true;
}

}  // namespace

QString DefaultLiveDeviceConfigText()
{
    // Used when no file can be read: a station with one wired and one radio sensor, three modules,
    // and a value for every other key.
    return QStringLiteral(
        "station 1 1 KBX 2.40\n"
        "module SRXA0001 1\n"
        "module SRXB0001 2\n"
        "module SRXD0001 1\n"
        "sway 25\n"
        "lean 300\n"
        "seat 10 60\n"
        "button 1\n"
        "seed 1\n");
}

LiveDeviceConfig ParseLiveDeviceConfig(const QString& text, QStringList* problems)
{
    LiveDeviceConfig cfg;
    // A trailing \r from Windows line ends is removed as whitespace by simplified() below.
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto problem = [&](int line, const QString& what) {
        if (problems)
            problems->append(QStringLiteral("Zeile %1: %2").arg(line).arg(what));
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // A # anywhere starts a comment, so no value can contain one.
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        // Keys match in any case; values keep their spelling.
        const QString key = w[0].toLower();
        const int no = i + 1;
        if (key == QLatin1String("station")) {
            int wired = 0, radio = 0;
            // Both counts must read before anything is set: "station 3 2" is refused because 3 + 2
            // > 4, and the station keeps its earlier state.
            if (w.size() < 3 || !ReadInt(w[1], 0, 4, wired) || !ReadInt(w[2], 0, 4, radio) || wired + radio > 4) {
                problem(no, QStringLiteral("\"station\" braucht zwei Sensorzahlen, zusammen höchstens 4."));
                continue;
            }
            cfg.stationPresent = true;
            cfg.wiredSensors = wired;
            cfg.radioSensors = radio;
            // Words after the counts are joined with single spaces and cut to 8 Latin-1 bytes, so
            // "KBX 2.40" just fits; without such words an earlier firmware stays.
            if (w.size() > 3)
                cfg.stationFirmware = w.mid(3).join(QLatin1Char(' ')).toLatin1().left(8);
        } else if (key == QLatin1String("module")) {
            LiveModuleConfig m;
            if (w.size() < 2) {
                problem(no, QStringLiteral("\"module\" braucht eine Seriennummer."));
                continue;
            }
            // The serial is cut to 32 bytes, omitted channels and battery keep their defaults, and
            // further words are ignored. A repeated serial adds a second module.
            m.serial = w[1].toLatin1().left(32);
            if ((w.size() > 2 && !ReadInt(w[2], 1, 2, m.channels))
                || (w.size() > 3 && !ReadInt(w[3], 0, 255, m.battery))) {
                problem(no, QStringLiteral("Kanalzahl 1 oder 2 und Batteriewert 0..255 erwartet."));
                continue;
            }
            cfg.modules.push_back(m);
        } else if (key == QLatin1String("sway")) {
            // Written straight into cfg; a refused value leaves the earlier one.
            if (w.size() != 2 || !ReadInt(w[1], 1, 500, cfg.swayMilliG))
                problem(no, QStringLiteral("\"sway\" erwartet einen Wert von 1 bis 500."));
        } else if (key == QLatin1String("lean")) {
            if (w.size() != 2 || !ReadInt(w[1], 0, 1000, cfg.leanMilliG))
                problem(no, QStringLiteral("\"lean\" erwartet einen Wert von 0 bis 1000."));
        } else if (key == QLatin1String("seat")) {
            int sideways = 0, circle = 0;
            // Both values or neither.
            if (w.size() != 3 || !ReadInt(w[1], 0, 500, sideways) || !ReadInt(w[2], 0, 500, circle)) {
                problem(no, QStringLiteral("\"seat\" erwartet zwei Werte von 0 bis 500."));
                continue;
            }
            cfg.seatSidewaysMilliG = sideways;
            cfg.seatCircleMilliG = circle;
        } else if (key == QLatin1String("button")) {
            if (w.size() != 2 || !ReadInt(w[1], 0, 3600, cfg.buttonSeconds))
                problem(no, QStringLiteral("\"button\" erwartet Sekunden von 0 bis 3600."));
        } else if (key == QLatin1String("seed")) {
            bool ok = false;
            // Any unsigned value, 0 included; a negative number or extra words are refused.
            const unsigned v = w.size() == 2 ? w[1].toUInt(&ok) : 0;
            if (ok)
                cfg.seed = v;
            else
                problem(no, QStringLiteral("\"seed\" erwartet eine ganze Zahl."));
        } else {
            // Names the key as written, not lowercased.
            problem(no, QStringLiteral("Unbekannter Eintrag „%1“.").arg(w[0]));
        }
    }
    // Returned even with problems; refused lines leave no trace in cfg.
    return cfg;
}

LiveDeviceConfig LoadLiveDeviceConfig(const QString& path, QStringList* problems)
{
    QFile f(path);
    // An empty path silently uses the built-in text; only a named file that cannot be read is
    // reported.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (problems && !path.isEmpty())
            problems->append(QStringLiteral("Die Gerätedatei „%1“ kann nicht gelesen werden; "
                                            "die Grundeinstellung wird verwendet.")
                                 .arg(path));
        // The default text is parsed without a problem list.
        return ParseLiveDeviceConfig(DefaultLiveDeviceConfigText());
    }
    if (f.size() > kMaxConfigBytes) {
        if (problems)
            problems->append(QStringLiteral("Die Gerätedatei „%1“ ist zu groß; die Grundeinstellung wird verwendet.")
                                 .arg(path));
        return ParseLiveDeviceConfig(DefaultLiveDeviceConfigText());
    }
    // At most kMaxConfigBytes are read, even if the file grew after the size check, and they are
    // decoded as UTF-8.
    return ParseLiveDeviceConfig(QString::fromUtf8(f.read(kMaxConfigBytes)), problems);
}

}  // namespace t6
