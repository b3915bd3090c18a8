// The cybernetics test reached from the started program: the main window's
// "StavoKybernetikTest" button opens it with the kind 103, a scripted test
// of 20 trials is stored and printed through the evaluation's result page,
// and closing gives the kind back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include "core/acquisition/acquisition_tick.h"
#include "app/tform1.h"
#include "main_fixture.h"
#include "platform/common/tick_count.h"
#include "platform/shell/shell.h"
#include "ui_tform1.h"
#include "ui_tform11.h"

using namespace t6;

namespace {

TEST(CyberWiringTest, ButtonOpensTheTestWhichStoresAndPrintsItsRow)
{
    t6test::ProgramFixture f;
    auto& db = f.CreateDatabase();
    db.execute("insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, SKT) values (20001, 'Kybernetik', 0, 0, 1)");
    db.commit();
    const int patient = f.AddPatient("Erika", "Muster");
    f.stationPresent = true;
    ASSERT_EQ(f.Start(), StartResult::Running);

    TForm1& w = f.Form1();
    AcquisitionState& st = *f.state;
    std::uint32_t now = 100000;
    SetTickSource([&now] { return now; });
    f.program->measurementPause = [](int) {};
    TSettings& s = st.ProgramSettings;
    s.SamplerateIndex = 4;
    s.autostart_schwelle = 50;
    s.StavlinSKTSettings.Geraet = "Kybernetik";
    s.StavlinSKTSettings.Riegel = -1;
    st.SampleRateHz[0] = 50;
    st.DEVOnline = true;
    st.WiredSensorCount = 1;
    f.kabrix->station.open = true;
    st.CurrentPatient = patient;
    w.ShowCurrentPatient();
    ASSERT_TRUE(w.Actions().IsEnabled("Stavolin_StavoKybernetikTest"));
    QStringList opened;
    const auto previousOpener = SetDocumentOpener([&opened](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });

    DeviceStation& devices = *w.Devices();
    TForm11& form = *f.program->Form11;
    int sample = 0;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &form);
        EXPECT_EQ(st.MeasurementType, 103);
        form.Timer2Proc(nullptr);
        devices.tick().Entprell_TimerTimer();
        form.ui().GlassButton1->click();
        devices.tick().Entprell_TimerTimer();
        for (int trial = 1; trial <= 20; ++trial) {
            for (int i = 0; i < 10; ++i)
                form.Timer2Proc(nullptr);
            for (int b = 0; b < 110; ++b) {
                SampleBlock block;
                block.bytes[5] = 5;
                block.bytes[6] = 150;
                for (int i = 0; i < 5; ++i, ++sample)
                    block.setSample(i,
                        TXYZ { std::int16_t(4000 * std::sin(sample * 0.1)),
                            std::int16_t(2400 * std::cos(sample * 0.06)), 16384 });
                f.kabrix->station.queueBlocks({ block });
            }
            for (int n = 0; devices.timers().Timer1.isActive() && n < 1000; ++n) {
                now += 50;
                devices.tick().Timer1Timer(&devices.timers().Timer1);
            }
            f.kabrix->station.reads.clear();
        }
        EXPECT_TRUE(form.Test().TestComplete);
        form.ui().GlassButton5->click();
        form.ui().GlassButton7->click();
        form.close();
    });
    w.ui().rkGlassButton3->click();
    SetTickSource({});
    SetDocumentOpener(previousOpener);
    ASSERT_GT(form.SavedCounter(), 0);
    EXPECT_EQ(st.MeasurementType, 0);
    ASSERT_FALSE(form.LastPrint().isEmpty());
    EXPECT_TRUE(QFileInfo(form.LastPrint()).isFile());
    EXPECT_EQ(opened, QStringList { form.LastPrint() });
    st.CurrentPatient = patient;
    w.ShowCurrentPatient();
    ASSERT_EQ(st.MessHeaders.size(), 1u);
    EXPECT_EQ(st.MessHeaders[0].Counter, form.SavedCounter());
}

} // namespace
