// The seat and trainer XY windows end to end on the offscreen platform: the
// device link refreshes the scripted radio modules once a second, the
// acquisition tick delivers scripted trials on a fake clock, Save writes a
// row into a real embedded database that the record reader reads back, and
// the score shown is the score the statistics give the stored blocks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/device_timers.h"
#include "core/acquisition/pipeline.h"
#include "core/data/tdm1.h"
#include "measure/platform/measurement_record.h"
#include "measure/platform/measurement_row_tdm1.h"
#include "measure/platform/trial_replay.h"
#include "measure/seat/seat_plot.h"
#include "measure/seat/seat_window.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/media/picture_list.h"
#include "platform/registry/registry_store.h"
#include "test_database.h"
#include "test_support.h"
#include "ui_seat_window.h"

using namespace t6;

namespace {

class NoDeviceUi : public MainWindowDeviceUi {
public:
    void SetActionEnabled(const QString&, bool) override {}
    void SetGroupBoxEnabled(const QString&, bool) override {}
    void StationOpenAttempted(const QString&) override {}
    void RepaintMainWindow() override {}
};

class SeatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(tmp.path());
        {
            fb::Database init;
            init.connect(created.connection);
            fb::RunScript(init, QStringLiteral(R"(
                insert into PATIENTEN (COUNTER, NAME, VORNAME) values (5, 'Muster', 'Erika');
                commit;)"));
            init.disconnect();
        }
        ASSERT_TRUE(dm.DataModuleCreate(created.folders, created.connection));

        TSettings& s = st.ProgramSettings;
        s.smoothing_count = 1;
        s.SamplerateIndex = 4;  // 50 Hz
        s.stat_schwelle = 150;
        s.autostart_schwelle = 50;
        for (std::int32_t type : {120, 150, 152, 153}) {
            SeatDuration(s, type) = 2;
            SeatZoom(s, type) = 4;
        }
        st.SampleRateHz[0] = 50;
        st.CurrentPatient = 5;
        st.Labels.RatingTexts = {"sehr gut", "gut", "befriedigend", "ausreichend", "mangelhaft", "ungenügend"};
        kabrix.deviceCount = 0;
        kabrix.countRepeat = 0;

        services.Base.State = &st;
        services.Base.Timer1 = &timers.Timer1;
        services.Base.Timer2 = &timers.Timer2;
        services.Base.EntprellTimer = &timers.Entprell_Timer;
        services.Base.Registry = &store;
        services.Base.Data = &dm;
        services.Base.Pictures = &pictures;
        services.Base.Patientname = [] { return QStringLiteral("Erika Muster"); };
        services.Base.AfterSave = [this] { ++afterSaves; };
        services.Base.Pause = [](int) {};
        services.Radio = &sendrix;
        services.PickMeasurement = [this] { st.SelectedMeasurement = pick; };
        link = std::make_unique<DeviceLink>(st, kabrix, sendrix, windows, deviceUi);
        link->SetPause([](int) {});
        tick = std::make_unique<AcquisitionTick>(st, kabrix, sendrix, windows, timers.Timer1, timers.Entprell_Timer);
    }
    void TearDown() override
    {
        form.reset();
        SetTickSource({});
    }

    template <typename W>
    W& Make()
    {
        auto w = std::make_unique<W>(services);
        W& ref = *w;
        form = std::move(w);
        windows.Register(form->Member().Type, form.get());
        form->resize(1020, 790);
        return ref;
    }
    void Open()
    {
        link->Timer2Timer(&timers.Timer2);  // modules opened and refreshed
        PrepareSeatLaunch(*form, st, QStringLiteral("Erika Muster"));
        form->show();
        link->Timer2Timer(&timers.Timer2);  // the window's sensor panel
    }
    // A sway of one sensor: three samples per block, one block per poll.
    void QueueSway(ScriptedUnit& m, int channel, int blocks, double ax = 700, double ay = 400)
    {
        for (int b = 0; b < blocks; ++b) {
            std::vector<TXYZ> s;
            for (int i = 0; i < 3; ++i) {
                const double t = (sampleNo++) / 50.0;
                s.push_back(TXYZ{static_cast<std::int16_t>(std::lround(ax * std::sin(2 * 3.14159265 * t))),
                                 static_cast<std::int16_t>(std::lround(ay * std::cos(2 * 3.14159265 * 0.7 * t))),
                                 16384});
            }
            m.queueBlocks({MakeSampleBlock(static_cast<std::uint8_t>(channel), 3, s, 180, 0xC4, 0)});
        }
    }
    void Press()
    {
        form->ui().GlassButton1->click();
        tick->Entprell_TimerTimer();
    }
    int RunTicks(int max = 400)
    {
        int n = 0;
        while (timers.Timer1.isActive() && n < max) {
            now += 50;
            tick->Timer1Timer(&timers.Timer1);
            ++n;
        }
        return n;
    }
    StoredMeasurement Row(int counter)
    {
        Dataset& m = dm.Messungen;
        m.close();
        m.setSql(QStringLiteral("select * from MESSUNGEN where COUNTER = :C"));
        m.setParam(QStringLiteral("C"), counter);
        m.open();
        m.first();
        const StoredMeasurementResult r = ReadCurrentMeasurement(m);
        EXPECT_TRUE(r.ok()) << r.Error.toStdString();
        return r.Measurement.value_or(StoredMeasurement());
    }
    int LastCounter() { return dm.IBDatabase1.queryValue(QStringLiteral("select max(COUNTER) from MESSUNGEN")).toInt(); }
    // The score the statistics give the stored trial.
    int ReplayedPoints(std::int32_t typ, const StoredTrial& t)
    {
        PipelineConfig base = LivePipelineConfig(st);
        base.StatisticsType = typ;
        ReplayOptions o;
        o.ChannelMask = t.Header->SensorMask;
        o.MaxCount = kMaxCountRadio;
        const PipelineState s = ReplayBlocks(TrialPipelineConfig(*t.Header, base), t.Blocks, o);
        return s.Stats[static_cast<std::size_t>(LowestChannel(t.Header->SensorMask))].Punkte.Punkte;
    }
    // A trial of the open window, saved; returns the row's COUNTER.
    int RecordAndSave(ScriptedUnit& module, int channel)
    {
        QueueSway(module, channel, 60);
        Press();
        EXPECT_TRUE(timers.Timer1.isActive());
        EXPECT_FALSE(timers.Timer2.isActive());
        RunTicks();
        EXPECT_FALSE(timers.Timer1.isActive());
        EXPECT_TRUE(timers.Timer2.isActive());
        EXPECT_TRUE(form->ui().GlassButton3->isEnabled());
        // 2 s at 50 Hz: 34 blocks of 3 reach 100 samples.
        EXPECT_EQ(st.DataStreams[0].size(), 34 * kSampleBlockSize);
        form->ui().GlassButton3->click();
        EXPECT_FALSE(form->ui().GlassButton3->isEnabled());
        return LastCounter();
    }
    QVariant Column(int counter, const char* name)
    {
        return dm.IBDatabase1.queryValue(QStringLiteral("select %1 from MESSUNGEN where COUNTER = ?").arg(QLatin1String(name)),
                                         {counter});
    }

    std::uint32_t now = 100000;
    int sampleNo = 0;
    int afterSaves = 0;
    int pick = 0;
    t6test::TempDir tmp;
    TDM1 dm;
    AcquisitionState st;
    RegistryStore store{QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg")};
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    MeasurementWindows windows;
    NoDeviceUi deviceUi;
    DeviceTimers timers;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<AcquisitionTick> tick;
    PictureList pictures;
    SeatServices services;
    std::unique_ptr<SeatWindow> form;
    t6test::MessageRecorder messages;
};

}  // namespace

// One trial in each window, saved and read back: the row holds one trial
// with its header, NULL in the columns these windows do not fill, and the
// score shown is the statistics' score of the stored blocks.
TEST_F(SeatWindowTest, EachXYWindowRecordsSavesAndScoresATrial)
{
    struct Case {
        std::int32_t type;
        char kind;
    };
    for (const Case c : {Case{150, 'A'}, Case{152, 'A'}, Case{153, 'A'}, Case{120, 'B'}}) {
        SCOPED_TRACE(c.type);
        sendrix = ScriptedSendrix();
        link = std::make_unique<DeviceLink>(st, kabrix, sendrix, windows, deviceUi);
        link->SetPause([](int) {});
        ScriptedUnit& module = sendrix.addModule(QByteArray("SRX") + c.kind + "0001", 1, 180);
        switch (c.type) {
        case 150: Make<TStuhlXYForm>(); break;
        case 152: Make<TStuhlSeitlichForm>(); break;
        case 153: Make<TStuhlKreiseForm>(); break;
        default: Make<TDovraXYForm>(); break;
        }
        Open();
        EXPECT_EQ(st.MeasurementType, c.type);
        EXPECT_TRUE(form->ui().GlassButton1->isEnabled());
        EXPECT_EQ(st.ActiveChannels, 1);
        // The trainer window marked its module active at show: no options yet.
        EXPECT_TRUE(module.options.empty());
        const int counter = RecordAndSave(sendrix.modules[0], 0);
        const StoredMeasurement m = Row(counter);
        ASSERT_EQ(m.TrialCount(), 1);
        EXPECT_EQ(m.Typ, c.type);
        EXPECT_EQ(m.Trials[0].BlockCount(), 34);
        ASSERT_TRUE(m.Trials[0].Header);
        EXPECT_EQ(m.Trials[0].Header->DurationSec, 2);
        EXPECT_EQ(m.Trials[0].Header->Zoom, 4);
        EXPECT_EQ(m.Trials[0].Header->SensorMask, 1);
        EXPECT_EQ(form->ui().LMDLabel11->text().toInt(), ReplayedPoints(c.type, m.Trials[0]));
        for (const char* col : {"GERAET", "RIEGELEINSTELLUNG", "FEHLER", "SCHMERZEN", "MESSDAUER", "PAUSE"})
            EXPECT_TRUE(Column(counter, col).isNull()) << col;
        form->close();
        EXPECT_EQ(st.MeasurementType, 0);
    }
}
