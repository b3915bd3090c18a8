#pragma once
// "Personalisierung": the practice's contact details. Created once after the
// settings were read, its eleven edits take the PracticeDetails record; the
// report footers read the edits. "OK" takes the edits into the record and
// the program writes it to the settings at once (the hook `confirmed`);
// "Abbrechen" and the close box put the record's texts back.
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "core/dialogs/practice_fields.h"
#include "core/records/acquisition_state.h"

namespace Ui {
class TForm4;
}
class QLineEdit;

namespace t6 {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(AcquisitionState& state, QWidget* parent = nullptr);
    ~TForm4() override;

    Ui::TForm4& ui() { return *ui_; }

    // Each edit takes its record field (its bytes up to the length,
    // Windows-1252).
    void FormCreate();

    // LMDEdit<n> (n = 1..11); null for another n.
    QLineEdit* Edit(int n) const;
    // The texts the report footers print: LMDEdit1 .. LMDEdit11.
    std::array<QString, kPracticeEditCount> FooterTexts() const;

    void rkGlassButton1Click(); // "OK": the edits into the record, then `confirmed`
    void reject() override;     // "Abbrechen", Escape, the close box

    // Runs after "OK" took the edits into the record: the program writes it.
    std::function<void()> confirmed;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm4> ui_;
    AcquisitionState& state_;
};

}  // namespace t6
