// The in-memory tree and its text form.
//
// File layout (UTF-8):
//   T6REG 1
//   [Software\Kessmar\Tremora6]
//   "Kundendaten"=hex:00,41,42
//   [Software\Kessmar\Tremora6\Settings]
//   "smoothing"="3"
//   END
// Names and texts are quoted with \\ \" \n \r \t and \uXXXX escapes. The
// closing END line tells a complete file from a truncated one.
#include "registry_store.h"

#include <QStringDecoder>

namespace t6 {
namespace {

// The first non-blank line must equal kHeader exactly, and kTrailer must close the text; a text
// that stops before the trailer is rejected as incomplete.
const QByteArray kHeader = "T6REG 1";
const QByteArray kTrailer = "END";

// Used for both key paths and value names, so "Settings" and "SETTINGS" are one key.
bool SameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// True only for a strict descendant: key must be longer, have '\' right where parent ends, and
// start with parent ignoring case. "A\B\C" is below "a\b"; "A\BC" is not, because its character at
// index 3 is 'C'.
bool IsBelow(const QString& key, const QString& parent)
{
    return key.size() > parent.size() && key.at(parent.size()) == QLatin1Char('\\')
        && SameKey(key.left(parent.size()), parent);
}

void AppendQuoted(QString& out, const QString& s)
{
    out += QLatin1Char('"');
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '"')
            out += QLatin1String("\\\"");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            // Both halves are copied and i moves onto the low surrogate, so the loop does not see
            // it again.
            out += c;
            out += s.at(++i);
        } else if (u < 0x20 || u == 0x7F || c.isSurrogate() || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
}

// Reads a quoted text at line[pos] and moves pos past its closing quote.
std::optional<QString> TakeQuoted(const QString& line, int& pos)
{
    if (pos >= line.size() || line.at(pos) != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash as the last character of the line has nothing to escape and fails.
        if (++pos >= line.size())
            return std::nullopt;
        switch (line.at(pos).unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            // The four hex digits sit at pos+1 to pos+4, so pos+4 must still be inside the line.
            if (pos + 4 >= line.size())
                return std::nullopt;
            bool ok = false;
            const uint v = line.mid(pos + 1, 4).toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            out += QChar(char16_t(v));
            // pos ends on the last digit; the loop's ++pos then moves past it.
            pos += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;  // no closing quote
}

// Reads comma-separated bytes of exactly two hex digits each: "00,41,42" gives three bytes, an
// empty text gives an empty array, and "0,41" or a trailing comma (an empty part) fails.
std::optional<QByteArray> ParseHex(const QString& text)
{
    QByteArray out;
    if (text.isEmpty())
        return out;
    const QStringList parts = text.split(QLatin1Char(','));
    out.reserve(parts.size());
    for (const QString& p : parts) {
        if (p.size() != 2)
            return std::nullopt;
        bool ok = false;
        const uint v = p.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        out.append(char(v));
    }
    return out;
}

}  // namespace

QString NormalizeKeyPath(const QString& key)
{
    // Splitting on '\' and dropping empty parts removes leading, trailing and doubled separators:
    // "\A\\B\" gives "A\B", and "" or "\" gives an empty path.
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

RegistryTree::Key* RegistryTree::findKey(const QString& key)
{
    for (Key& k : keys_)
        if (SameKey(k.path, key))
            return &k;
    return nullptr;
}

const RegistryTree::Key* RegistryTree::findKey(const QString& key) const
{
    return const_cast<RegistryTree*>(this)->findKey(key);
}

const RegistryValue* RegistryTree::value(const QString& key, const QString& name) const
{
    const Key* k = findKey(NormalizeKeyPath(key));
    if (!k)
        return nullptr;
    for (const Value& v : k->values)
        if (SameKey(v.name, name))
            return &v.value;
    return nullptr;
}

void RegistryTree::createKey(const QString& key)
{
    const QString path = NormalizeKeyPath(key);
    // An empty path never becomes a key, so setValue on it stores nothing.
    if (!path.isEmpty() && !findKey(path))
        keys_.push_back(Key{path, {}});
}

void RegistryTree::setValue(const QString& key, const QString& name, const RegistryValue& value)
{
    createKey(key);
    Key* k = findKey(NormalizeKeyPath(key));
    if (!k)
        return;
    for (Value& v : k->values) {
        if (SameKey(v.name, name)) {
            v.value = value;  // the first spelling stays, as the registry does
            return;
        }
    }
    // A new name goes to the end, so values keep the order in which they were first written, which
    // is also their order in the file.
    k->values.push_back(Value{name, value});
}

bool RegistryTree::eraseValue(const QString& key, const QString& name)
{
    Key* k = findKey(NormalizeKeyPath(key));
    if (!k)
        return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (SameKey(it->name, name)) {
            k->values.erase(it);
            return true;
        }
    }
    return false;
}

void RegistryTree::eraseKey(const QString& key)
{
    const QString path = NormalizeKeyPath(key);
    if (path.isEmpty())
        return;
    // Survivors are moved into a new vector instead of erasing inside the loop; the key itself and
    // every key below it are dropped.
    std::vector<Key> kept;
    for (Key& k : keys_)
        if (!SameKey(k.path, path) && !IsBelow(k.path, path))
            kept.push_back(std::move(k));
    keys_ = std::move(kept);
}

bool RegistryTree::keyExists(const QString& key) const
{
    const QString path = NormalizeKeyPath(key);
    // A key that was never created counts as existing when some key below it exists, e.g. "A" when
    // only "A\B" is stored.
    for (const Key& k : keys_)
        if (SameKey(k.path, path) || IsBelow(k.path, path))
            return true;
    return false;
}

QByteArray FormatRegistryText(const RegistryTree& tree)
{
    // Keys are written in the order they were created, each as a [path] line followed by its
    // values, so a key without values still survives a round trip through ParseRegistryText.
    QString out = QString::fromLatin1(kHeader) + QLatin1Char('\n');
    for (const auto& k : tree.keys()) {
        out += QLatin1Char('[') + k.path + QLatin1String("]\n");
        for (const auto& v : k.values) {
            AppendQuoted(out, v.name);
            out += QLatin1Char('=');
            if (v.value.type == RegistryValue::Type::Text) {
                AppendQuoted(out, v.value.text);
            } else {
                out += QLatin1String("hex:");
                // Binary is lowercase hex pairs joined by commas: bytes 00 41 give "hex:00,41",
                // and an empty array gives "hex:", which ParseHex reads back as empty.
                const QByteArray hex = v.value.binary.toHex(',');
                out += QString::fromLatin1(hex);
            }
            out += QLatin1Char('\n');
        }
    }
    out += QString::fromLatin1(kTrailer) + QLatin1Char('\n');
    return out.toUtf8();
}

std::optional<RegistryTree> ParseRegistryText(const QByteArray& text, QString* reason)
{
    auto fail = [&](const QString& why) -> std::optional<RegistryTree> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // Any invalid UTF-8 anywhere rejects the whole text instead of replacing bad bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = decoder(text);
    if (decoder.hasError())
        return fail(QStringLiteral("keine gültige UTF-8-Kodierung"));

    const QStringList lines = all.split(QLatin1Char('\n'));
    RegistryTree tree;
    QString current;
    bool header = false;
    bool trailer = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Only blank lines may follow END; anything else means the text is not one complete file.
        if (trailer)
            return fail(QStringLiteral("Text nach dem Dateiende in Zeile %1").arg(i + 1));
        if (!header) {
            if (line != QString::fromLatin1(kHeader))
                return fail(QStringLiteral("unbekanntes Dateiformat"));
            header = true;
            continue;
        }
        if (line == QString::fromLatin1(kTrailer)) {
            trailer = true;
            continue;
        }
        if (line.startsWith(QLatin1Char(';')))
            continue;  // comment
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(QStringLiteral("ungültige Zeile %1").arg(i + 1));
            // The path between the brackets is normalized, so "[\]" yields an empty key and fails.
            current = NormalizeKeyPath(line.mid(1, line.size() - 2));
            if (current.isEmpty())
                return fail(QStringLiteral("leerer Schlüssel in Zeile %1").arg(i + 1));
            tree.createKey(current);
            continue;
        }
        if (current.isEmpty())
            return fail(QStringLiteral("Wert ohne Schlüssel in Zeile %1").arg(i + 1));
        int pos = 0;
        const auto name = TakeQuoted(line, pos);
        // The closing quote of the name must be followed directly by '=', with no blanks.
        if (!name || pos >= line.size() || line.at(pos) != QLatin1Char('='))
            return fail(QStringLiteral("ungültige Zeile %1").arg(i + 1));
        ++pos;
        // A value starting with hex: is binary and the rest of the line must be hex pairs;
        // otherwise it must be one quoted text that ends the line exactly.
        if (QStringView(line).mid(pos).startsWith(QLatin1String("hex:"))) {
            const auto bytes = ParseHex(line.mid(pos + 4));
            if (!bytes)
                return fail(QStringLiteral("ungültige Binärdaten in Zeile %1").arg(i + 1));
            // A name repeated in one section overwrites the earlier value under the first
            // spelling.
            tree.setValue(current, *name, RegistryValue::Binary(*bytes));
        } else {
            const auto value = TakeQuoted(line, pos);
            if (!value || pos != line.size())
                return fail(QStringLiteral("ungültige Zeile %1").arg(i + 1));
            tree.setValue(current, *name, RegistryValue::Text(*value));
        }
    }
    if (!header)
        return fail(QStringLiteral("leere Datei"));
    if (!trailer)
        return fail(QStringLiteral("Datei unvollständig"));
    return tree;
}

}  // namespace t6
