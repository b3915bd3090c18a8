#pragma once
// The coordination check: the start dialog TKoord_Auswahl_Form (seat system
// alone or with the platform) and the check window TForm12, which runs the
// exercise windows one after the other, 10 s apart, lists their points and
// the total, stores the result as a row of type 200 and prints the
// coordination page.
#include <QDialog>
#include <QImage>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "measure/seat/coordination_logic.h"
#include "reports/coordination_page.h"

namespace Ui {
class TForm12;
class TKoord_Auswahl_Form;
} // namespace Ui
class QLabel;

namespace t6 {

class PictureList;
class TDM1;
struct AcquisitionState;

// What the check needs of the main window and the exercise windows.
struct CoordinationServices {
    AcquisitionState* State = nullptr;
    TDM1* Data = nullptr;
    const PictureList* Pictures = nullptr;
    // The pictograms of the pictogram list (rows 1..4; null: placeholders).
    std::array<QImage, 4> Pictograms;
    // Runs the exercise's launch action (the window shows modally) and
    // returns what its window left behind once it closed.
    std::function<ExerciseReadout(CoordinationExercise)> RunExercise;
    // The main window's OeffnePatient action and its Patientname text.
    std::function<void()> OeffnePatient;
    std::function<QString()> Patientname;
    // After a saved row: FillMessHeader and Ladepatient.
    std::function<void()> AfterSave;
    // The practice-details fields for the page's footer.
    std::function<std::array<QString, 11>()> PracticeFields;
};

class TKoord_Auswahl_Form : public QDialog {
    Q_OBJECT
public:
    TKoord_Auswahl_Form(AcquisitionState& state, const PictureList* pictures, QWidget* parent = nullptr);
    ~TKoord_Auswahl_Form() override;

    Ui::TKoord_Auswahl_Form& ui() { return *ui_; }

    void RadioButton1Click();
    void RadioButton2Click();
    void rkGlassButton1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::TKoord_Auswahl_Form> ui_;
    AcquisitionState& st_;
    const PictureList* pictures_;
};

class TForm12 : public QDialog {
    Q_OBJECT
public:
    // FormCreate. The services must outlive the window.
    explicit TForm12(const CoordinationServices& services, QWidget* parent = nullptr);
    ~TForm12() override;

    Ui::TForm12& ui() { return *ui_; }

    void FormShow();
    void rkGlassButton1Click(); // "Neuer Koordinations-Check"
    void Timer1Timer();
    void ArrangeControls(int mode);
    void rkGlassButton3Click(); // "Speichern"
    // "Drucken": the page as a document of its own; the file's path, or
    // empty when it could not be written.
    QString rkGlassButton4Click();
    void rkGlassButton2Click(); // "Schließen"
    void FormClose();
    void Image12Click();

    // The page's content as the window shows it now.
    CoordinationPageInput PageInput() const;

    QTimer Timer1; // 10 s before each exercise
    int CoordinationStep = 1;
    int ScoreLabelWidth = 0;
    int Mode() const { return mode_; }
    // Points per exercise (nothing: not yet run, or no platform exercise);
    // an exercise that was not done has 0.
    const std::array<std::optional<std::int32_t>, 4>& Points() const { return points_; }
    const std::array<bool, 4>& Done() const { return done_; }
    std::optional<std::int32_t> Total() const;
    // The pictograms the page prints (read from the list at start).
    const std::array<QImage, 4>& Pictograms() const { return services_.Pictograms; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QLabel* Title;
        QLabel* Picture;
        QLabel* Caption;
        QLabel* Points;
    };
    std::array<Row, 4> Rows() const;
    void ShowPoints(int row);
    void ApplyFonts();

    std::unique_ptr<Ui::TForm12> ui_;
    CoordinationServices services_;
    std::array<std::optional<std::int32_t>, 4> points_;
    std::array<bool, 4> done_ {};
    int mode_ = coordmode::Start;
};

class SeatWindow;
class TForm5;

// What an exercise window left behind: its score label and whether its
// trial slots hold recorded blocks (the launch action empties them first).
ExerciseReadout ReadSeatExercise(SeatWindow& window, const AcquisitionState& state);
ExerciseReadout ReadPlatformExercise(TForm5& window, const AcquisitionState& state);

// The check's exercise runner: runs the exercise's launch action through
// `execute` (false: the action did not run, so its window never showed and
// the exercise counts as not done) and reads the window afterwards. A
// window that is missing counts as not done.
struct CoordinationExerciseWindows {
    SeatWindow* Lateral = nullptr;
    SeatWindow* Circles = nullptr;
    SeatWindow* SeatXY = nullptr;
    TForm5* Platform = nullptr;
};
std::function<ExerciseReadout(CoordinationExercise)> CoordinationRunner(
    AcquisitionState& state, std::function<bool(const QString&)> execute, CoordinationExerciseWindows windows);

} // namespace t6
