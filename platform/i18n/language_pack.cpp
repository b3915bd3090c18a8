#include "language_pack.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/common/numbers.h"

namespace t6 {

LanguagePack::LanguagePack(QObject* parent) : QObject(parent)
{
    // German first: it is the source language and the default.
    languages_ = {
        {QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("Deutsch")},
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English")},
    };
}

LanguagePack::~LanguagePack() { removeTranslators(); }

void LanguagePack::init(KeyValueStore store, const QString& translationsDir)
{
    store_ = std::move(store);
    translationsDir_ = translationsDir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/translations")
                                                 : translationsDir;
    current_ = 0;
    if (store_.read) {
        const int stored = indexOfChoice(store_.read(QString::fromLatin1(kLanguageValueName)));
        if (stored >= 0)
            current_ = stored;
    }
    removeTranslators();
    installTranslators();
}

int LanguagePack::indexOfChoice(const QString& choice) const
{
    const QString c = choice.trimmed();
    if (c.isEmpty())
        return -1;
    for (size_t i = 0; i < languages_.size(); ++i) {
        const Language& l = languages_[i];
        if (c.compare(l.code, Qt::CaseInsensitive) == 0 || c.compare(l.englishName, Qt::CaseInsensitive) == 0
            || c.compare(l.nativeName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    // A Windows language number: the low 10 bits are the primary language
    // (0x07 German, 0x09 English), whatever the region.
    bool ok = false;
    const int lcid = c.toInt(&ok);
    if (ok && lcid > 0) {
        const int primary = lcid & 0x3ff;
        const QString code = primary == 0x07 ? QStringLiteral("de") : primary == 0x09 ? QStringLiteral("en") : QString();
        for (size_t i = 0; i < languages_.size(); ++i)
            if (languages_[i].code == code)
                return static_cast<int>(i);
    }
    return -1;
}

bool LanguagePack::switchTo(int index)
{
    if (index < 0 || index >= static_cast<int>(languages_.size()))
        return false;
    current_ = index;
    removeTranslators();
    installTranslators();
    // The application posts LanguageChange to its top-level widgets; deliver
    // them now, so that every window has its new texts when the switch
    // returns (the caller lays windows out again for the new caption lengths).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    if (store_.write)
        store_.write(QString::fromLatin1(kLanguageValueName), current().code);
    Q_EMIT languageChanged(index);
    return true;
}

void LanguagePack::installTranslators()
{
    lastError_.clear();
    const QString code = current().code;
    SetTextLanguage(code);
    // Qt's own texts (standard buttons, dialogs) from Qt's translation folder,
    // or from ours when a copy lies there.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qtbase_") + code, translationsDir_)
        || qt->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        installed_.push_back(std::move(qt));
    }
    // German is the source language: no translation file of ours for it.
    if (code == QLatin1String("de"))
        return;
    auto own = std::make_unique<QTranslator>();
    const QString file = QStringLiteral("tremora6_") + code;
    if (own->load(file, translationsDir_)) {
        QCoreApplication::installTranslator(own.get());
        installed_.push_back(std::move(own));
    } else {
        lastError_ = QDir(translationsDir_).filePath(file + QStringLiteral(".qm"));
        qWarning("Translation file %s could not be loaded; texts stay German", qPrintable(lastError_));
    }
}

void LanguagePack::removeTranslators()
{
    // Without an application object (at the very end of the program) there is
    // nothing installed any more to remove.
    if (QCoreApplication::instance())
        for (auto& t : installed_)
            QCoreApplication::removeTranslator(t.get());
    installed_.clear();
}

}  // namespace t6
