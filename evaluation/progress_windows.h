#pragma once
// The progress windows as the program reaches them: the evaluation
// window's progress link hands over the evaluated kind, its device and the
// patient line; the picker builds and pre-selects its list without being
// shown, then the progress window opens modally.
#include <memory>

#include "evaluation/tentwicklung_auswahl_form.h"
#include "evaluation/tentwicklung_form.h"

namespace t6 {

class ProgressWindows {
public:
    explicit ProgressWindows(ProgressServices services, QWidget* parent = nullptr);
    ~ProgressWindows();

    // ProgressType and ProgressDeviceName := type and deviceName, the
    // picker's Tag := 1 and its FormShow, then the progress window modally.
    void Open(std::int32_t type, const QString& deviceName, const QString& patientLine);

    TEntwicklung_Auswahl_Form& Picker();
    TEntwicklung_Form& Form();

private:
    // The two windows are made on first use: most sessions never open them.
    void Make();

    ProgressServices svc_;
    QWidget* parent_;
    std::unique_ptr<TEntwicklung_Auswahl_Form> picker_;
    std::unique_ptr<TEntwicklung_Form> form_;
};

} // namespace t6
