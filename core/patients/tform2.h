#pragma once
// TForm2, the patient window: shows and edits one row of PATIENTEN, the
// current row of the data module's patients dataset. Each control writes its
// own column when the user leaves or clicks it; "OK" posts and commits,
// "Abbrechen" and the title bar give the row up.
#include <QDialog>
#include <QImage>
#include <QPixmap>

#include <functional>
#include <memory>

#include "core/patients/pain_map.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace Ui {
class TForm2;
}

namespace t6 {

class PictureList;
class TDM1;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(TDM1& dm, const PictureList& pictures, QWidget* parent = nullptr);
    ~TForm2() override;

    Ui::TForm2& ui() { return *ui_; }

    // Modal results.
    static constexpr int kSaved = 1;
    static constexpr int kCancelled = 2;
    static constexpr int kDeleted = 6;

    void FillPatData();
    void LMDLabel63Click(); // "Alle Eingabefelder leeren"
    void LMDButton1Click(); // "OK"
    void LMDButton2Click(); // "Drucken"
    void LMDButton3Click(); // "Abbrechen"
    void LMDLabel31Click(); // "Diesen Patient löschen"

    // The group list as the callers fill it: every group unchecked (or,
    // from FillPatData, checked by the row's slots).
    void FillGroupList(bool checkFromRow);

    // Leaving a control (the window calls these on focus-out; tests call
    // them directly after typing).
    void ControlExit(QWidget* control);
    // Clicking the body map at picture coordinates, moving over it.
    void Image2MouseDown(int x, int y);
    void Image2MouseMove(int x, int y);
    void PainButtonClick(int value);

    // The pain scale and body map state, shared with the patient sheet.
    PainMapState& PainMap() { return painMap_; }
    const QImage& BodyFigureBitmap() const { return bodyFigure_; }
    void UpdateImage();

    // The sheet printer (empty until the report pages exist: the print
    // button then stays disabled).
    void SetSheetPrinter(std::function<void()> printer) { printSheet_ = std::move(printer); }
    bool PrintAvailable() const { return bool(printSheet_); }
    // The callers' switches for the delete link and the print button.
    void SetDeleteAndPrintEnabled(bool enabled);

    // The window's own layout of the pain scale panel.
    void LayoutPainPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    bool RowOpen() const;
    void WriteField(const QString& column, const QVariant& value);
    void WritePainMap();
    void HeightWeightExit(QLineEdit* edit, const QString& column);
    void UpdateBmi();
    void SetLinkHover(QLabel* link, bool hover);

    std::unique_ptr<Ui::TForm2> ui_;
    TDM1& dm_;
    const PictureList& pictures_;
    QImage bodyFigure_;
    PainMapState painMap_;
    QButtonGroup* painGroup_ = nullptr;
    std::function<void()> printSheet_;
    bool deleteAndPrintEnabled_ = true;
};

} // namespace t6
