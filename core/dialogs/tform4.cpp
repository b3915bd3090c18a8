/*
 * Binds the eleven practice edits to the PracticeDetails record. FormCreate fills them from the
 * record at construction and again on every cancel, so the edits that the report footers read
 * match the record whenever the dialog is not being edited. "OK" writes each edit into its record
 * field, then runs `confirmed`.
 */
#include "core/dialogs/tform4.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui_tform4.h"

namespace t6 {

TForm4::TForm4(AcquisitionState& state, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TForm4>()), state_(state)
{
    ui_->setupUi(this);
    setModal(true);
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, &TForm4::rkGlassButton1Click);
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, &TForm4::reject);
    FormCreate();
}

TForm4::~TForm4() = default;

QLineEdit* TForm4::Edit(int n) const
{
    // The array is in edit-number order, so index n - 1 is LMDEdit<n>.
    const std::array<QLineEdit*, kPracticeEditCount> edits{
        ui_->LMDEdit1, ui_->LMDEdit2, ui_->LMDEdit3, ui_->LMDEdit4,  ui_->LMDEdit5, ui_->LMDEdit6,
        ui_->LMDEdit7, ui_->LMDEdit8, ui_->LMDEdit9, ui_->LMDEdit10, ui_->LMDEdit11};
    return n >= 1 && n <= kPracticeEditCount ? edits[n - 1] : nullptr;
}

void TForm4::FormCreate()
{
    const auto texts = PracticeEditTexts(state_.PracticeDetails);
    for (int n = 1; n <= kPracticeEditCount; ++n) {
        QLineEdit* edit = Edit(n);
        // The edits hold at most what their record field holds.
        edit->setMaxLength(PracticeDetails::Width(PracticeFieldOfEdit(n)));
        edit->setText(texts[n - 1]);
    }
}

std::array<QString, kPracticeEditCount> TForm4::FooterTexts() const
{
    std::array<QString, kPracticeEditCount> texts;
    for (int n = 1; n <= kPracticeEditCount; ++n)
        texts[n - 1] = Edit(n)->text();
    return texts;
}

void TForm4::rkGlassButton1Click()
{
    for (int n = 1; n <= kPracticeEditCount; ++n)
        state_.PracticeDetails.SetText(PracticeFieldOfEdit(n), Edit(n)->text());
    // accept runs before `confirmed`; the record already holds the edits when `confirmed` writes
    // it.
    accept();
    if (confirmed)
        confirmed();
}

void TForm4::reject()
{
    // Refilling from the record drops typed text, so the footers and the next opening show the
    // stored details again. QDialog routes Escape and the close box here as well.
    FormCreate();
    QDialog::reject();
}

void TForm4::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui_->retranslateUi(this);
    QDialog::changeEvent(event);
}

}  // namespace t6
