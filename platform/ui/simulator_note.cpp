/*
 * Appends a note, such as the simulator note, to a window's title and keeps it there. A
 * SimulatorTitleKeeper, owned by the window, filters the window's events and reapplies the note on
 * every title or language change. KeepNoteInTitle creates at most one keeper per window, so a
 * later call with another note is ignored.
 */
#include "platform/ui/simulator_note.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace t6 {

namespace {

// Puts the note back after every change of the title and of the language.
class SimulatorTitleKeeper : public QObject {
public:
    SimulatorTitleKeeper(QWidget& window, QString (*note)()) : QObject(&window), window_(window), note_(note)
    {
        window.installEventFilter(this);
        Apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_
            && (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::LanguageChange))
            Apply();
        // Returns false so that the window still receives every event.
        return false;
    }

private:
    void Apply()
    {
        const QString note = note_();
        QString title = window_.windowTitle();
        // This check also ends the recursion: setWindowTitle below raises WindowTitleChange again,
        // and the note is then found at the end.
        if (title.endsWith(note))
            return;
        // The note of the previous language goes first.
        if (!applied_.isEmpty() && title.endsWith(applied_))
            title.chop(applied_.size());
        // Example: with title "X - A", applied_ " - A" and new note " - B", the chop leaves "X"
        // and the title becomes "X - B".
        applied_ = note;
        window_.setWindowTitle(title + note);
    }

    QWidget& window_;
    QString (*note_)();
    QString applied_;
};

void KeepNoteInTitle(QWidget& window, QString (*note)())
{
    for (QObject* child : window.children())
        if (dynamic_cast<SimulatorTitleKeeper*>(child))
            return;
    new SimulatorTitleKeeper(window, note);
}

}  // namespace

QString SimulatorTitleNote()
{
    return QStringLiteral(" - ") + QCoreApplication::translate("DeviceLibrary", "Gerätesimulator");
}

void ShowSimulatorInTitle(QWidget& window)
{
    KeepNoteInTitle(window, SimulatorTitleNote);
}

QString NoDevicesTitleNote()
{
    return QStringLiteral(" - ") + QCoreApplication::translate("DeviceLibrary", "ohne Geräte");
}

void ShowNoDevicesInTitle(QWidget& window)
{
    KeepNoteInTitle(window, NoDevicesTitleNote);
}

}  // namespace t6
