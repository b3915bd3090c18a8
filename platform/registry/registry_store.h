#pragma once
// The settings store that stands in for the current user's registry: one
// text file per key tree (e.g. "Software\Kessmar\Tremora6") below the user's
// config folder, with keys (sections), text and binary values, and names
// matched without regard to case.
//
// Two programs share one file (tremora6 and tremora6_Balance_Test). Writes
// are therefore collected and merged into what is on disk when Flush() runs:
// under a file lock the file is read afresh, the collected writes are applied
// in order and the result replaces the file atomically. Values that only the
// other program wrote are kept; a value both write holds the last writer's.
//
// Usage, in the manner of a registry-backed ini file:
//   t6::RegistryStore store;                          // reads the file
//   t6::RegistryIni ini(store, t6::ProgramKey);      // open a key
//   int n = ini.ReadInteger("Settings", "smoothing", 3);
//   ini.WriteInteger("Settings", "stat_threshold", 150);
//   store.Flush();                                    // merge onto disk
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace t6 {

// The program's key tree and the key of the per-window sections.
inline const char* const ProgramKey = "Software\\Kessmar\\Tremora6";
inline const char* const WindowSettingsKey = "Software\\Kessmar\\Tremora6\\Settings";

struct RegistryValue {
    enum class Type { Text, Binary };
    Type type = Type::Text;
    QString text;       // Type::Text
    QByteArray binary;  // Type::Binary

    static RegistryValue Text(const QString& t) { return {Type::Text, t, {}}; }
    static RegistryValue Binary(const QByteArray& b) { return {Type::Binary, {}, b}; }
    friend bool operator==(const RegistryValue& a, const RegistryValue& b)
    {
        return a.type == b.type && a.text == b.text && a.binary == b.binary;
    }
};

// The keys and values of one key tree in memory. Key paths use '\' between
// names; both key paths and value names compare without regard to case and
// keep the spelling under which they were first written.
class RegistryTree {
public:
    struct Value {
        QString name;
        RegistryValue value;
    };
    struct Key {
        QString path;
        std::vector<Value> values;
    };

    const RegistryValue* value(const QString& key, const QString& name) const;
    void setValue(const QString& key, const QString& name, const RegistryValue& value);
    bool eraseValue(const QString& key, const QString& name);
    void eraseKey(const QString& key);  // the key and every key below it
    void createKey(const QString& key);
    bool keyExists(const QString& key) const;  // the key or a key below it
    const std::vector<Key>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

private:
    Key* findKey(const QString& key);
    const Key* findKey(const QString& key) const;
    std::vector<Key> keys_;
};

// "A\\B\\" and "\\a\\b" both become "A\B" / "a\b": no empty names.
QString NormalizeKeyPath(const QString& key);

// Text form of a tree, and its strict reader. A text that is not exactly
// such a form (truncated, foreign, bad escapes) gives nullopt and a reason.
QByteArray FormatRegistryText(const RegistryTree& tree);
std::optional<RegistryTree> ParseRegistryText(const QByteArray& text, QString* reason = nullptr);

// File of a key tree: $TREMORA_CONFIG_DIR (or the user's config folder)
// + the key path without its leading "Software" + ".reg", e.g.
// ~/.config/Kessmar/Tremora6.reg.
QString DefaultRegistryFile(const QString& rootKey);

class RegistryStore {
public:
    // Reads the file of rootKey (default location) or the given file. A
    // damaged or unreadable file gives an empty tree (so every reader gets its
    // default) and a message; the file is kept and moved aside, never
    // overwritten unread, when the store is flushed.
    explicit RegistryStore(const QString& rootKey = ProgramKey);
    RegistryStore(const QString& rootKey, const QString& filePath);

    QString filePath() const { return path_; }
    QString rootKey() const { return root_; }
    // The file existed but could not be read at the last load.
    bool loadedDamaged() const { return damaged_; }

    // Reads the file again; collected writes stay collected and are applied
    // over what was read.
    void Reload();

    // Reading sees the file as last read or flushed plus the collected writes.
    const RegistryValue* Value(const QString& key, const QString& name) const;
    bool KeyExists(const QString& key) const;

    // Collected until Flush().
    void SetValue(const QString& key, const QString& name, const RegistryValue& value);
    void EraseValue(const QString& key, const QString& name);
    void EraseKey(const QString& key);
    void CreateKey(const QString& key);

    bool HasPendingWrites() const { return !pending_.empty(); }

    // Merges the collected writes into the file under its lock and replaces
    // the file atomically. On failure a German message is shown, the file
    // stays as it was and the writes stay collected; returns false.
    bool Flush();

private:
    struct Op {
        enum Kind { Set, EraseValue, EraseKey, CreateKey } kind;
        QString key;
        QString name;
        RegistryValue value;
    };
    static void Apply(RegistryTree& tree, const Op& op);
    void Load(bool reportDamage);

    QString root_;
    QString path_;
    RegistryTree tree_;
    std::vector<Op> pending_;
    bool damaged_ = false;
};

// One opened key, with its sections (subkeys; "" is the key itself), in the
// manner of a registry-backed ini file. Text values carry integers and
// booleans as decimal text; a missing value, a value of the other type or a
// text that does not convert reads as the default.
class RegistryIni {
public:
    RegistryIni(RegistryStore& store, const QString& key);

    QString ReadString(const QString& section, const QString& name, const QString& def) const;
    std::int32_t ReadInteger(const QString& section, const QString& name, std::int32_t def) const;
    bool ReadBool(const QString& section, const QString& name, bool def) const;  // any integer but 0 is true
    // nullopt when the value is missing or is not binary.
    std::optional<QByteArray> ReadBinary(const QString& section, const QString& name) const;
    bool ValueExists(const QString& section, const QString& name) const;
    bool SectionExists(const QString& section) const;

    void WriteString(const QString& section, const QString& name, const QString& value);
    void WriteInteger(const QString& section, const QString& name, std::int32_t value);
    void WriteBool(const QString& section, const QString& name, bool value);  // "0" / "1"
    void WriteBinary(const QString& section, const QString& name, const QByteArray& value);
    void EraseValue(const QString& section, const QString& name);
    void EraseSection(const QString& section);

    RegistryStore& store() const { return store_; }
    QString key() const { return key_; }

private:
    QString path(const QString& section) const;
    RegistryStore& store_;
    QString key_;
};

// The program's store of ProgramKey at the default location, created (and
// read) on first use; lives until the program ends.
RegistryStore& ProgramStore();

}  // namespace t6
