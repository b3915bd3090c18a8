// A child program for the test of settings confirmed in a dialog: tremora6
// as app/main.cpp starts it, which then confirms, through the menu and the
// dialogs' own buttons, a report header line ("Druckoptionen"), the
// practice's name ("Personalisierung"), an autostart threshold of 70
// ("Autostartschwelle"), the raw export's folder ("Rohdaten Exportieren")
// and, in the open platform XY window,
// an axis set-up of the sensor dialog. It prints "CONFIRMED" and waits with
// the XY window open; the test kills it there.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "app/tform1.h"
#include "child_program.h"
#include "core/dialogs/tform4.h"
#include "core/transfer/texportform.h"
#include "measure/platform/tform5.h"
#include "reports/tdruckkopfzeile.h"

namespace {

t6::TForm1* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form1"))
            return qobject_cast<t6::TForm1*>(w);
    return nullptr;
}

// Runs `step` on the modal dialog named `name` once it is shown.
void WhenModal(const char* name, std::function<void(QWidget*)> step)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != QLatin1String(name)) {
        QTimer::singleShot(50, [name, step] { WhenModal(name, step); });
        return;
    }
    QTimer::singleShot(0, modal, [modal, step] { step(modal); });
}

void ConfirmSensorDialog()
{
    WhenModal("TSensorSettings", [](QWidget* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("LMDComboBox1"))->setCurrentIndex(1); // X from the Y axis
        dialog->findChild<QPushButton*>(QStringLiteral("GlassButton9"))->click();  // "Einstellungen speichern"
        // Once the XY window is the modal window again, the dialog's exec()
        // has returned and its confirmation has been handled.
        WhenModal("Form5", [](QWidget*) {
            std::puts("CONFIRMED");
            std::fflush(stdout);
        });
    });
}

void Confirm()
{
    t6::TForm1* form1 = MainWindow();
    if (!form1 || !form1->isVisible() || !form1->Actions().IsEnabled(QStringLiteral("Stavolin_XY"))) {
        QTimer::singleShot(100, Confirm);
        return;
    }
    WhenModal("TDruckKopfzeile", [](QWidget* w) {
        auto* header = static_cast<t6::TDruckKopfzeile*>(w);
        header->Edit(1)->setText(QStringLiteral("Praxis am Markt"));
        header->LMDEditExit(1);
        header->findChild<QPushButton*>(QStringLiteral("rkGlassButton1"))->click(); // "OK"
    });
    form1->Actions().Execute(QStringLiteral("Druckoptionen"));
    WhenModal("TForm4", [](QWidget* w) {
        auto* practice = static_cast<t6::TForm4*>(w);
        practice->Edit(2)->setText(QStringLiteral("Dr. Beispiel"));
        practice->findChild<QPushButton*>(QStringLiteral("rkGlassButton1"))->click(); // "OK"
    });
    form1->Actions().Execute(QStringLiteral("Personalisierung"));
    WhenModal("TForm13", [](QWidget* w) {
        w->findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(70);
        w->findChild<QPushButton*>(QStringLiteral("rkGlassButton1"))->click(); // "OK"
    });
    form1->Actions().Execute(QStringLiteral("Einstellungen"));
    WhenModal("TExportForm", [](QWidget* w) {
        auto* form = static_cast<t6::TExportForm*>(w);
        form->chooseFolder = [](const QString&) { return QStringLiteral("/srv/praxis/export"); };
        form->LMDEdit3CustomButtons0Click(); // the folder button
        form->reject();
    });
    form1->Actions().Execute(QStringLiteral("export_data"));
    WhenModal("Form5", [](QWidget* w) {
        ConfirmSensorDialog();
        static_cast<t6::TForm5*>(w)->LMDLabel3Click(); // "Einstellungen"
    });
    form1->Actions().Execute(QStringLiteral("Stavolin_XY"));
}

} // namespace

int main(int argc, char** argv)
{
    return RunTremoraChild(argc, argv, Confirm);
}
