/*
 * Checks the language pack against its translation files and a settings store. init() picks the
 * language from the stored choice without writing, and switchTo() loads the translations,
 * retranslates widgets through their LanguageChange event, signals the new index and stores the
 * language code at once. It also checks how decimals are formatted, Qt's own button texts, the
 * label tables that the string table loads in the current language, and that every string table
 * text has an English translation.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMap>
#include <QTranslator>
#include <gtest/gtest.h>

#include "platform/common/numbers.h"
#include "platform/i18n/language_pack.h"
#include "platform/i18n/registry_language_store.h"
#include "platform/registry/registry_store.h"
#include "test_support.h"
#include "platform/i18n/string_table.h"

namespace {

// The translation files are looked for in the build tree's bin/translations folder.
const QString kTranslations = QStringLiteral(T6_BINARY_DIR "/bin/translations");

// A settings store in memory, counting writes.
struct MapStore {
    QMap<QString, QString> values;
    int writes = 0;
    t6::KeyValueStore store()
    {
        return {[this](const QString& n) { return values.value(n); },
                [this](const QString& n, const QString& v) {
                    values[n] = v;
                    ++writes;
                }};
    }
};

// A window that translates its text the way the program's windows do.
class RetranslatingLabel : public QLabel {
public:
    RetranslatingLabel() { retranslateUi(); }
    int changes = 0;

protected:
    // Each LanguageChange is counted and the text is set again through Str, then the event goes on
    // to QLabel.
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::LanguageChange) {
            ++changes;
            retranslateUi();
        }
        QLabel::changeEvent(e);
    }

private:
    void retranslateUi() { setText(t6::Str("Gespeicherte Messungen")); }
};

TEST(LanguagePack, SwitchRetranslatesWidgetsAndKeepsTheChoice)
{
    MapStore store;
    t6::LanguagePack pack;
    pack.init(store.store(), kTranslations);
    // An empty store gives index 0, German.
    ASSERT_EQ(pack.currentIndex(), 0);
    EXPECT_EQ(pack.current().englishName, "German");

    QWidget window;
    auto* label = new RetranslatingLabel;
    label->setParent(&window);
    EXPECT_EQ(label->text(), QString::fromUtf8("Gespeicherte Messungen"));

    int signalled = -1;
    QObject::connect(&pack, &t6::LanguagePack::languageChanged, [&](int i) { signalled = i; });
    // Switching to index 1 retranslates the label, signals 1 and stores the code "en" under
    // LocalizerExt.
    ASSERT_TRUE(pack.switchTo(1));
    EXPECT_TRUE(pack.lastError().isEmpty()) << pack.lastError().toStdString();
    EXPECT_EQ(label->text(), "Stored measurements");
    EXPECT_GT(label->changes, 0);
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(store.values.value("LocalizerExt"), "en");
    EXPECT_EQ(pack.current().englishName, "English");
    // Decimals in texts follow the language, not the system locale.
    EXPECT_EQ(t6::FormatDecimal(1.5, 1), "1.5");

    ASSERT_TRUE(pack.switchTo(0));
    EXPECT_EQ(label->text(), QString::fromUtf8("Gespeicherte Messungen"));
    EXPECT_EQ(store.values.value("LocalizerExt"), "de");
    EXPECT_EQ(t6::FormatDecimal(1.5, 1), "1,5");
}

TEST(LanguagePack, ChoiceIsKeptUnderTheProgramKeyForTheNextStart)
{
    t6test::TempDir dir;
    const QString file = dir.file("Tremora6.reg");
    {
        t6::RegistryStore store(t6::ProgramKey, file);
        t6::LanguagePack pack;
        pack.init(t6::RegistryLanguageStore(store, t6::ProgramKey), kTranslations);
        EXPECT_EQ(pack.currentIndex(), 0);
        ASSERT_TRUE(pack.switchTo(1)); // written at once: no Flush() of the caller
    }
    t6::RegistryStore store(t6::ProgramKey, file);
    // The choice is looked up under the lower-case name localizerext and holds the code "en".
    const t6::RegistryValue* kept = store.Value(t6::ProgramKey, "localizerext");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text, "en");
    t6::LanguagePack pack;
    pack.init(t6::RegistryLanguageStore(store, t6::ProgramKey), kTranslations);
    EXPECT_EQ(pack.currentIndex(), 1);
    EXPECT_EQ(t6::Str("Benutzerhandbuch"), "User Manual");
}

TEST(LanguagePack, RestoresTheKeptChoiceAtStart)
{
    struct Case {
        const char* stored;
        int index;
    };
    // Codes, names and Windows language numbers; anything else falls back to German.
    const Case cases[] = {{"en", 1}, {"EN", 1}, {"English", 1}, {"1033", 1}, {"2057", 1}, {"de", 0},
                          {"1031", 0}, {"", 0},   {"fr", 0},      {"1036", 0}, {"-5", 0}, {"Deutsch", 0}};
    // Each case starts from a fresh store and pack, so no case sees the choice of another.
    for (const Case& c : cases) {
        MapStore store;
        store.values["LocalizerExt"] = QString::fromLatin1(c.stored);
        t6::LanguagePack pack;
        pack.init(store.store(), kTranslations);
        EXPECT_EQ(pack.currentIndex(), c.index) << c.stored;
        EXPECT_EQ(store.writes, 0) << "restoring must not write";
    }
}

TEST(LanguagePack, RestoredEnglishTranslatesAtOnce)
{
    MapStore store;
    store.values["LocalizerExt"] = "en";
    t6::LanguagePack pack;
    pack.init(store.store(), kTranslations);
    EXPECT_EQ(t6::Str("Benutzerhandbuch"), "User Manual");
}

TEST(LanguagePack, BadIndexChangesNothing)
{
    MapStore store;
    t6::LanguagePack pack;
    pack.init(store.store(), kTranslations);
    // Only indices 0 and 1 exist; both rejected switches leave German in place and write nothing.
    EXPECT_FALSE(pack.switchTo(2));
    EXPECT_FALSE(pack.switchTo(-1));
    EXPECT_EQ(pack.currentIndex(), 0);
    EXPECT_EQ(store.writes, 0);
}

TEST(LanguagePack, MissingTranslationFileKeepsGermanTextsAndSaysSo)
{
    MapStore store;
    t6::LanguagePack pack;
    // The folder does not exist. The switch still succeeds and stores "en", but lastError says
    // what went wrong and Str keeps returning the German source text.
    pack.init(store.store(), QStringLiteral(T6_TEST_DATA_DIR "/no-such-folder"));
    ASSERT_TRUE(pack.switchTo(1));
    EXPECT_FALSE(pack.lastError().isEmpty());
    EXPECT_EQ(t6::Str("Benutzerhandbuch"), "Benutzerhandbuch");
    EXPECT_EQ(pack.current().code, "en");
}

TEST(LanguagePack, LoadsQtsOwnTranslationsForStandardButtons)
{
    MapStore store;
    t6::LanguagePack pack;
    pack.init(store.store(), kTranslations);
    // Qt's own texts follow the language too: QPlatformTheme's Cancel reads Abbrechen under
    // German.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    pack.switchTo(1);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

TEST(StringTable, LabelTablesHaveTheirEntriesInBothLanguages)
{
    MapStore store;
    t6::LanguagePack pack;
    pack.init(store.store(), kTranslations);
    // LoadLabelTexts reads the tables in the current language; each count below is the size of its
    // table.
    t6::LabelTexts de = t6::LoadLabelTexts();
    EXPECT_EQ(de.typeNames100.size(), 6);
    EXPECT_EQ(de.typeNames120.size(), 3);
    EXPECT_EQ(de.typeNames150.size(), 5);
    EXPECT_EQ(de.ratingTexts.size(), 6);
    EXPECT_EQ(de.sensorNames.size(), 12);
    EXPECT_EQ(de.zoomNames.size(), 3);
    EXPECT_EQ(de.latchNames.size(), 3);
    EXPECT_EQ(de.bodySiteNames.size(), 19);
    EXPECT_EQ(de.intakeTimeNames.size(), 6);
    EXPECT_EQ(de.ratingTexts.last(), QString::fromUtf8("ungenügend"));
    EXPECT_EQ(de.bodySiteNames[16], "Becken");

    pack.switchTo(1);
    t6::LabelTexts en = t6::LoadLabelTexts();
    EXPECT_EQ(en.ratingTexts.first(), "very good");
    EXPECT_EQ(en.bodySiteNames[16], "Pelvis");
    // Body-map labels must stay distinct in every language: they name points.
    EXPECT_EQ(QSet<QString>(en.bodySiteNames.begin(), en.bodySiteNames.end()).size(), 19);
    EXPECT_EQ(QSet<QString>(de.bodySiteNames.begin(), de.bodySiteNames.end()).size(), 19);
}

TEST(StringTable, EveryTextHasAnEnglishTranslation)
{
    QTranslator en;
    // Loads the English translation file directly, without the pack, and asks for each string
    // table text in the StringTable context.
    ASSERT_TRUE(en.load(QStringLiteral("tremora6_en"), kTranslations));
    for (const char* text : t6::StringTableTexts())
        EXPECT_FALSE(en.translate("StringTable", text).isEmpty()) << text;
    EXPECT_TRUE(t6::IsStringTableText("Benutzerhandbuch"));
    EXPECT_FALSE(t6::IsStringTableText("kein Eintrag"));
}

}  // namespace
