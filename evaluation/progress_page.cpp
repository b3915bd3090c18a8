/*
 * Lays out the printed progress page. It draws the header, a grey rule, the patient name and print
 * date, and a fixed title. The chart and its legend are each painted on an enlarged blank canvas
 * and placed as pictures, followed by the product footer. ProgressDocument wraps the single page
 * in a document that uses the result page's settings.
 */
#include "evaluation/progress_page.h"

#include "evaluation/progress_model.h"
#include "platform/common/numbers.h"

namespace t6 {

QString ProgressPrintDate(const QDateTime& when)
{
    return QStringLiteral("%1 | %2").arg(FormatDate(when.date()), when.time().toString(QStringLiteral("hh:mm:ss")));
}

ReportPage ProgressPage(const HeaderContent& header, const ProgressPageInput& in, CanvasFactory& canvases)
{
    // A null Entries pointer draws with this static empty list, so the chart and legend still
    // render, just without data.
    static const std::vector<TMessHeader> kNone;
    const std::vector<TMessHeader>& entries = in.Entries ? *in.Entries : kNone;
    ReportPage page;
    AddHeader(page, header);
    const QColor rule(150, 150, 150);
    page.Fill(0, 111, 381, 1, rule);
    page.Name(0, 117, 250, 17, in.PatientName, 9); // clear of the date beside it
    page.Label(256, 117, 125, 18, ProgressPrintDate(in.Printed), 9);
    page.LastItem().alignRight = true;
    // The title is fixed, whatever procedure the chart shows.
    page.Label(0, 134, 381, 23,
               ProgressText(QT_TRANSLATE_NOOP("TEntwicklung_Form", "VELTRIX StavoKybernetikTest - Entwicklungsgrafik")),
               13);
    page.Fill(0, 160, 381, 1, QColor(226, 226, 226));

    // The legend is copied so the input's switches stay untouched while PainPresent is set below.
    ProgressLegend legend = in.Legend;
    const int f = kProgressPictureFactor;
    // The bitmap is kProgressPictureFactor times the item size: 1875 by 1085 pixels for the 375 by
    // 217 item.
    QImage blank(kProgressChartWidth * f, kProgressChartHeight * f, QImage::Format_RGB32);
    blank.fill(Qt::white);
    std::unique_ptr<Canvas> chart = canvases.Create(blank);
    // The legend's pain switch follows the pain values, which the chart finds.
    PaintGrafik(*chart, chart->Width() - 340, 2, chart->Height(), entries, in.ProgressType, legend);
    page.Picture(3, 170, kProgressChartWidth, kProgressChartHeight, canvases.Finish(*chart));

    QImage legendBlank(kProgressChartWidth * f, kProgressLegendHeight * f, QImage::Format_RGB32);
    legendBlank.fill(Qt::white);
    // PainPresent is set after the chart and before the legend is painted, so the legend shows the
    // pain series only when some entry has pain.
    legend.PainPresent = AnyPain(entries);
    std::unique_ptr<Canvas> key = canvases.Create(legendBlank);
    PaintGrafik2(*key, key->Width(), 2, key->Height(), in.ProgressType, legend);
    page.Picture(3, 395, kProgressChartWidth, kProgressLegendHeight, canvases.Finish(*key));
    page.Fill(0, 440, 381, 1, QColor(226, 226, 226));
    AddProductFooter(page);
    return page;
}

ReportDocument ProgressDocument(const HeaderContent& header, const ProgressPageInput& input, CanvasFactory& canvases)
{
    ReportDocument doc;
    doc.settings = ResultPageSettings();
    doc.pages.push_back(ProgressPage(header, input, canvases));
    return doc;
}

} // namespace t6
