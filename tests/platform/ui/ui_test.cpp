/*
 * Tests the message box and file dialog helpers and the eliding label with a running Qt
 * application. Message box tests either build a box directly and inspect its icon, title, sorted
 * button texts, text format and default button, or show it modally through the installed handler.
 * In that case a polling timer, armed before the blocking call, clicks a button or presses Escape
 * once the box is the active modal widget. The language test changes the pack's index and sets it
 * back to 0 before it ends, so later tests are not left with index 1's texts.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include "platform/i18n/language_pack.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace {

// Acts on the message box once it is shown (the box runs its own loop).
void WhenBoxShown(std::function<void(QMessageBox*)> act)
{
    // The timer lives on the heap because the caller blocks in the box's own loop right after this
    // returns; it polls every 5 ms and removes itself with deleteLater once it has found the box.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Until the box is shown, activeModalWidget is null or some other widget, qobject_cast
        // gives null and the timer keeps polling.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopping before act runs means act runs only once, even when its click closes the
            // box and the event loop turns again.
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
}

QStringList ButtonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    // Sorting makes the comparison independent of the order the box keeps its buttons in, e.g.
    // YesNoCancel always compares as Abbrechen, Ja, Nein.
    texts.sort();
    return texts;
}

TEST(MessageBox, IconsTitlesAndGermanButtons)
{
    struct Case {
        t6::MessageKind kind;
        t6::MessageButtons buttons;
        QMessageBox::Icon icon;
        const char* title;
        QStringList texts;
    };
    const Case cases[] = {
        {t6::MessageKind::Error, t6::MessageButtons::Ok, QMessageBox::Critical, "Fehler", {"OK"}},
        {t6::MessageKind::Warning, t6::MessageButtons::OkCancel, QMessageBox::Warning, "Warnung", {"Abbrechen", "OK"}},
        {t6::MessageKind::Information, t6::MessageButtons::Ok, QMessageBox::Information, "Information", {"OK"}},
        {t6::MessageKind::Confirmation, t6::MessageButtons::YesNo, QMessageBox::Question, "Bestätigung", {"Ja", "Nein"}},
        {t6::MessageKind::Confirmation, t6::MessageButtons::YesNoCancel, QMessageBox::Question, "Bestätigung",
         {"Abbrechen", "Ja", "Nein"}},
    };
    for (const Case& c : cases) {
        // The text holds markup and an ampersand; together with the PlainText check below, this
        // means the tags must be shown as typed rather than rendered.
        auto box = t6::BuildMessageBox(c.kind, "<b>Text</b> & mehr", c.buttons);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(ButtonTexts(box.get()), c.texts);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
    }
    // A question whose "Ja" must be chosen on purpose: "Nein" is the default.
    for (const auto& [buttons, expected] : {std::pair{t6::MessageButtons::YesNo, QMessageBox::Yes},
                                            std::pair{t6::MessageButtons::YesNoDefaultNo, QMessageBox::No}}) {
        auto box = t6::BuildMessageBox(t6::MessageKind::Confirmation, "x", buttons);
        EXPECT_EQ(ButtonTexts(box.get()), (QStringList{"Ja", "Nein"}));
        // YesNo must default to Yes and YesNoDefaultNo to No, while both show the same two texts.
        EXPECT_EQ(box->defaultButton(), box->button(expected));
    }
}

TEST(MessageBox, HandlerAnswersWithTheClickedButton)
{
    // The previous handler is put back at the end; EXPECT failures don't return early, so the
    // restore always runs.
    const t6::MessageHandler previous = t6::InstallMessageBoxHandler();
    // The action has to be armed before AskYesNo, because AskYesNo does not return until the box
    // is closed.
    WhenBoxShown([](QMessageBox* box) {
        EXPECT_EQ(box->text(), QString::fromUtf8("Messung wirklich löschen?"));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(t6::AskYesNo(QString::fromUtf8("Messung wirklich löschen?")));

    WhenBoxShown([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_FALSE(t6::AskYesNo("Frage"));

    WhenBoxShown([](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
    EXPECT_EQ(t6::ShowMessage(t6::MessageKind::Warning, "Weiter?", t6::MessageButtons::OkCancel),
              t6::MessageAnswer::Cancel);
    t6::SetMessageHandler(previous);
}

TEST(MessageBox, ClosingWithoutChoiceGivesTheDefaultAnswer)
{
    struct Case {
        t6::MessageButtons buttons;
        t6::MessageAnswer expected;
    };
    const Case cases[] = {{t6::MessageButtons::Ok, t6::MessageAnswer::Ok},
                          {t6::MessageButtons::OkCancel, t6::MessageAnswer::Cancel},
                          {t6::MessageButtons::YesNo, t6::MessageAnswer::No},
                          {t6::MessageButtons::YesNoDefaultNo, t6::MessageAnswer::No},
                          {t6::MessageButtons::YesNoCancel, t6::MessageAnswer::Cancel}};
    for (const Case& c : cases) {
        // Escape closes the box without a choice; the expected answer is Cancel where that button
        // exists, otherwise No, and Ok for the single button.
        WhenBoxShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(t6::ShowMessageBox(t6::MessageKind::Confirmation, "Frage", c.buttons), c.expected);
    }
}

TEST(MessageBox, ButtonsFollowTheLanguage)
{
    QMap<QString, QString> values;
    t6::LanguagePack pack;
    // The pack reads and writes its settings through the two lambdas backed by the local map, and
    // loads its files from the build tree's translations folder.
    pack.init({[&](const QString& n) { return values.value(n); }, [&](const QString& n, const QString& v) { values[n] = v; }},
              QStringLiteral(T6_BINARY_DIR "/bin/translations"));
    // With index 1 the expected button texts and title are English.
    pack.switchTo(1);
    auto box = t6::BuildMessageBox(t6::MessageKind::Error, "x", t6::MessageButtons::YesNoCancel);
    EXPECT_EQ(ButtonTexts(box.get()), (QStringList{"Cancel", "No", "Yes"}));
    EXPECT_EQ(box->windowTitle(), "Error");
    pack.switchTo(0);
}

// The file dialog lists a file with its date in the program's format, its
// long name and every other column whole, whatever the system's language.
TEST(FileDialog, DatesInTheProgramsFormatAndColumnsWide)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("Praxislogo Physiotherapie am Marktplatz 2026.bmp");
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM");
    file.flush();
    const QDateTime stamp(QDate(2025, 3, 14), QTime(9, 26));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Logo auswählen"), dir.path(), QStringLiteral("Bitmaps (*.bmp)"));
    dialog.setViewMode(QFileDialog::Detail);
    // The dialog is switched to detail view first and prepared before it is shown.
    t6::PrepareFileDialog(dialog);
    dialog.show();
    // The view is looked up by object name, which only succeeds when the dialog is built from Qt's
    // own widgets; otherwise the ASSERT stops the test.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QModelIndex row;
    // The file model fills its rows asynchronously, so this polls until a row in column 0 carries
    // the file's name, within qWaitFor's default timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(view->rootIndex()); ++r)
            if (m->index(r, 0, view->rootIndex()).data().toString() == name)
                row = m->index(r, 0, view->rootIndex());
        return row.isValid();
    }));
    // Lets pending column resizes take effect before the widths are measured.
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Logo auswählen"));
    // The timestamp set above must show as dd.MM.yyyy HH:mm, whatever locale the system uses.
    EXPECT_EQ(row.siblingAtColumn(3).data().toString(), QStringLiteral("14.03.2025 09:26"));
    const QFontMetrics metrics(view->font());
    for (int column = 0; column < 4; ++column) {
        const QString text = row.siblingAtColumn(column).data().toString();
        // Strictly wider than the text's advance means none of the first four columns cuts its
        // text.
        EXPECT_GT(view->header()->sectionSize(column), metrics.horizontalAdvance(text)) << text.toStdString();
    }
}

}  // namespace

// A name longer than its label's room ends in "…" with the whole name as tool
// tip; the label never asks its window for the whole name's width, and
// text() is the whole name.
TEST(ElidedLabel, LongTextEndsInAnEllipsisAndKeepsItsWidth)
{
    QWidget window;
    auto* label = new t6::ElidedLabel(&window);
    // 120 pixels is far less than the long name needs, so it must be elided.
    label->setGeometry(0, 0, 120, 20);
    const QString name = QStringLiteral("Maximiliane Wilhelmine Hohenzollern-Sigmaringen");
    label->setText(name);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Forces a paint at the exposed geometry before shownText is read.
    label->repaint();
    EXPECT_EQ(label->text(), name);
    EXPECT_TRUE(label->shownText().endsWith(QStringLiteral("…"))) << label->shownText().toStdString();
    // With the ellipsis chopped off, the rest must be a prefix of the name, so the cut is at the
    // end.
    EXPECT_TRUE(name.startsWith(label->shownText().chopped(1)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), 120);
    EXPECT_EQ(label->toolTip(), name);
    // A small size hint lets layouts shrink the label instead of widening the window to fit the
    // whole name.
    EXPECT_LT(label->minimumSizeHint().width(), 30);

    label->setText(QStringLiteral("Eva Ost"));
    label->repaint();
    EXPECT_EQ(label->shownText(), QStringLiteral("Eva Ost"));
    // When the text fits, the tool tip is cleared, so the long name's tip does not linger.
    EXPECT_TRUE(label->toolTip().isEmpty());
}
