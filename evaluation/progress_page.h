#pragma once
// TEntwicklungDruck, the progress page: the customer header, the patient
// and the print date, the fixed title, the progress chart and its legend as
// pictures drawn at twice the screen scale, and the product footer.
#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

#include "core/records/mess_header.h"
#include "evaluation/progress_chart.h"
#include "reports/canvas.h"
#include "reports/report_document.h"
#include "reports/report_frame.h"

namespace t6 {

// The picture items (report units): the chart PRImage and the legend PRImage4.
inline constexpr int kProgressChartWidth = 375;
inline constexpr int kProgressChartHeight = 217;
inline constexpr int kProgressLegendHeight = 36;
// The pictures are drawn at five times their item's size with V = 2.
inline constexpr int kProgressPictureFactor = 5;

struct ProgressPageInput {
    PatientNameLine PatientName; // Vorname and Name
    QDateTime Printed = QDateTime::currentDateTime();
    const std::vector<TMessHeader>* Entries = nullptr;
    std::int32_t ProgressType = 0;
    // The series switches as the window shows them (the page draws with a
    // copy, so the window's box positions stay).
    ProgressLegend Legend;
};

// "dd.MM.yyyy | hh:mm:ss".
QString ProgressPrintDate(const QDateTime& when);

ReportPage ProgressPage(const HeaderContent& header, const ProgressPageInput& input, CanvasFactory& canvases);
// The page as a document of its own (the result page's document settings).
ReportDocument ProgressDocument(const HeaderContent& header, const ProgressPageInput& input, CanvasFactory& canvases);

} // namespace t6
