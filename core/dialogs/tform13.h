#pragma once
// "Optionen": the autostart threshold dialog. The track bar shows the
// running program's threshold at every show; "OK" keeps the new position,
// "Abbrechen" leaves the setting as it was.
#include <QDialog>
#include <functional>
#include <memory>

#include "core/records/acquisition_state.h"

namespace Ui {
class TForm13;
}

namespace t6 {

class PictureList;

class TForm13 : public QDialog {
    Q_OBJECT
public:
    // pictures: the main window's picture list (header picture 16); may be null.
    explicit TForm13(AcquisitionState& state, const PictureList* pictures = nullptr, QWidget* parent = nullptr);
    ~TForm13() override;

    Ui::TForm13& ui() { return *ui_; }

    // Handlers of the form.
    void FormCreate();
    void FormShow();
    void TrackBar1Change();
    void rkGlassButton1Click();
    void rkGlassButton2Click();

    // Called after "OK" has set the threshold (the program writes it to the
    // settings at once).
    std::function<void()> confirmed;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm13> ui_;
    AcquisitionState& state_;
    const PictureList* pictures_;
};

}  // namespace t6
