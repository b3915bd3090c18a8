/*
 * Turns a message kind, a text and a button set into a QMessageBox, and maps the clicked button
 * back to a MessageAnswer. ButtonsFor is the single table of buttons, texts and answers.
 * BuildMessageBox uses it to create and label the buttons, and ShowMessageBox reads it again to
 * translate the click. The German texts are marked with QT_TRANSLATE_NOOP and translated at run
 * time in the "MessageBox" context.
 */
#include "message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace t6 {
namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    const char* text;
    MessageAnswer answer;
};

// Order matters: the first entry becomes the default button except for YesNoDefaultNo. For
// example, YesNoCancel gives Yes, No, Cancel, with Yes as the default.
std::vector<ButtonSpec> ButtonsFor(MessageButtons buttons)
{
    const ButtonSpec ok{QMessageBox::Ok, QT_TRANSLATE_NOOP("MessageBox", "OK"), MessageAnswer::Ok};
    const ButtonSpec cancel{QMessageBox::Cancel, QT_TRANSLATE_NOOP("MessageBox", "Abbrechen"), MessageAnswer::Cancel};
    const ButtonSpec yes{QMessageBox::Yes, QT_TRANSLATE_NOOP("MessageBox", "Ja"), MessageAnswer::Yes};
    const ButtonSpec no{QMessageBox::No, QT_TRANSLATE_NOOP("MessageBox", "Nein"), MessageAnswer::No};
    switch (buttons) {
    case MessageButtons::Ok:
        return {ok};
    case MessageButtons::OkCancel:
        return {ok, cancel};
    case MessageButtons::YesNo:
    case MessageButtons::YesNoDefaultNo:
        return {yes, no};
    case MessageButtons::YesNoCancel:
        return {yes, no, cancel};
    }
    // Reached only by a value outside the enumerators, which gets a single OK button.
    return {ok};
}

QMessageBox::StandardButton EscapeButton(MessageButtons buttons)
{
    // Escape presses the button of the default answer; any answer other than Cancel or No maps to
    // Ok.
    switch (DefaultAnswer(buttons)) {
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::No:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(MessageKind kind, const QString& text, MessageButtons buttons,
                                             QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    QMessageBox::Icon icon = QMessageBox::Information;
    const char* title = QT_TRANSLATE_NOOP("MessageBox", "Information");
    switch (kind) {
    case MessageKind::Information:
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        title = QT_TRANSLATE_NOOP("MessageBox", "Warnung");
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        title = QT_TRANSLATE_NOOP("MessageBox", "Fehler");
        break;
    case MessageKind::Confirmation:
        icon = QMessageBox::Question;
        title = QT_TRANSLATE_NOOP("MessageBox", "Bestätigung");
        break;
    }
    box->setIcon(icon);
    box->setWindowTitle(QCoreApplication::translate("MessageBox", title));
    box->setText(text);
    // Plain text: file names and database texts must never be read as markup.
    box->setTextFormat(Qt::PlainText);
    QMessageBox::StandardButtons standard;
    const auto specs = ButtonsFor(buttons);
    for (const ButtonSpec& s : specs)
        standard |= s.button;
    // The buttons must be set first, so that button() can return them for relabelling below.
    box->setStandardButtons(standard);
    for (const ButtonSpec& s : specs)
        box->button(s.button)->setText(QCoreApplication::translate("MessageBox", s.text));
    box->setDefaultButton(buttons == MessageButtons::YesNoDefaultNo ? QMessageBox::No : specs.front().button);
    box->setEscapeButton(EscapeButton(buttons));
    return box;
}

MessageAnswer ShowMessageBox(MessageKind kind, const QString& text, MessageButtons buttons)
{
    // May be null when no window of the program is active; the box then has no parent.
    QWidget* parent = QApplication::activeWindow();
    auto box = BuildMessageBox(kind, text, buttons, parent);
    box->exec();
    // A box closed without a click on one of the listed buttons yields a standard button that is
    // not in the table, so the loop finds nothing and the default answer is returned.
    const auto clicked = box->standardButton(box->clickedButton());
    for (const ButtonSpec& s : ButtonsFor(buttons))
        if (s.button == clicked)
            return s.answer;
    return DefaultAnswer(buttons);
}

MessageHandler InstallMessageBoxHandler() { return SetMessageHandler(&ShowMessageBox); }

}  // namespace t6
