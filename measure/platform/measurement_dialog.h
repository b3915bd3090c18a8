#pragma once
// The opening and closing rules every live measurement window shares: each
// showing that the program asks for (not the window system's own) runs
// FormShow, each resize FormResize. Escape and the close button both go
// through the window's closing question (FormCloseQuery), and only a window
// that may close runs FormClose and ends its modal loop. No push button of
// the window is a default button: Return and Enter never click one.
#include <QDialog>

class QCloseEvent;
class QResizeEvent;
class QShowEvent;

namespace t6 {

class MeasurementDialog : public QDialog {
public:
    using QDialog::QDialog;

    // Runs at every showing of the window.
    virtual void FormShow() = 0;
    // Places the controls for the window's size.
    virtual void FormResize() = 0;
    // False keeps the window open (a running measurement, or the user
    // cancelled the save question).
    virtual bool FormCloseQuery() = 0;
    // Runs once the window is allowed to close.
    virtual void FormClose() = 0;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape goes through the closing question like the close button.
    void reject() override;
};

}  // namespace t6
