#pragma once
// "Personalisierung": the practice's contact details. Created once after the
// settings were read, its eleven edits take the PracticeDetails record; the
// report footers read the edits. Nothing in the program writes the record
// from here: it is written back at exit as it was read.
#include <QDialog>
#include <QString>
#include <array>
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
    explicit TForm4(const AcquisitionState& state, QWidget* parent = nullptr);
    ~TForm4() override;

    Ui::TForm4& ui() { return *ui_; }

    // Each edit takes its record field (its bytes up to the length,
    // Windows-1252).
    void FormCreate();

    // LMDEdit<n> (n = 1..11); null for another n.
    QLineEdit* Edit(int n) const;
    // The texts the report footers print: LMDEdit1 .. LMDEdit11.
    std::array<QString, kPracticeEditCount> FooterTexts() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm4> ui_;
    const AcquisitionState& state_;
};

}  // namespace t6
