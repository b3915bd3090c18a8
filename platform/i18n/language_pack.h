#pragma once
// The language pack: German source texts, translated at run time through Qt
// translators. Switching installs the new language's translators, which sends
// QEvent::LanguageChange to every widget (windows answer in changeEvent with
// retranslateUi), and keeps the choice in the program's settings under
// "LocalizerExt".
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTranslator;

namespace t6 {

// Name of the settings value (under the program's key) that keeps the choice.
inline constexpr char kLanguageValueName[] = "LocalizerExt";

struct Language {
    QString code;         // "de", "en": suffix of the translation files
    QString englishName;  // "German", "English": names the sound list file
    QString nativeName;   // caption of the language menu item
};

// The small part of the settings store the language pack needs: read a text
// value (empty when missing) and write one. The program wires it to its
// registry key; tests use a map.
struct KeyValueStore {
    std::function<QString(const QString& name)> read;
    std::function<void(const QString& name, const QString& value)> write;
};

class LanguagePack : public QObject {
    Q_OBJECT
public:
    explicit LanguagePack(QObject* parent = nullptr);
    ~LanguagePack() override;

    // Restores the language kept in the store (German when none or unknown) and
    // installs its translators. translationsDir holds tremora6_<code>.qm; empty
    // means the folder "translations" beside the program.
    void init(KeyValueStore store, const QString& translationsDir = QString());

    const std::vector<Language>& languages() const { return languages_; }
    int currentIndex() const { return current_; }
    const Language& current() const { return languages_[static_cast<size_t>(current_)]; }

    // Switches to the language at index in languages(): installs its
    // translators, delivers LanguageChange to every widget before it returns,
    // keeps the choice and emits languageChanged. An index outside the list changes nothing and
    // gives false.
    bool switchTo(int index);

    // Index of a stored choice: a language code, an English name or a Windows
    // language number (1031, 1033, ...); -1 when it names no language.
    int indexOfChoice(const QString& choice) const;

    // The translation file that could not be loaded at the last init or switch
    // (empty if none); the texts then stay German.
    QString lastError() const { return lastError_; }

Q_SIGNALS:
    void languageChanged(int index);

private:
    void installTranslators();
    void removeTranslators();

    std::vector<Language> languages_;
    int current_ = 0;
    KeyValueStore store_;
    QString translationsDir_;
    std::vector<std::unique_ptr<QTranslator>> installed_;
    QString lastError_;
};

}  // namespace t6
