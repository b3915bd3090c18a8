/*
 * Drives the acquisition tick by hand on a fake clock. SetUp points the tick source at the member
 * `now`, seeds a temporary database with patient 5, fixes the settings to 50 Hz and one wired
 * sensor, and wires the services to the scripted station, the fake sounds and counting callbacks.
 * A test queues blocks with Queue, then calls Tick or RunTicks, each of which adds 50 to `now`
 * before running Timer1Timer. Rows, LastRow and OnlyStoredRow read results back from MESSUNGEN,
 * and InsertRow, Header and Blocks build rows the way another installation could store them.
 * TearDown clears the tick source so a later test never reads this fixture's clock.
 */
#pragma once
// A live platform window end to end on the offscreen platform: the scripted
// base station delivers sample blocks through the acquisition tick on a
// fake clock, rows are saved into a real embedded database and read back
// through the record reader.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_timers.h"
#include "core/data/tdm1.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "measure/platform/measurement_window.h"
#include "measurement_services.h"
#include "platform/common/tick_count.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "platform/registry/registry_store.h"
#include "newest_measurement.h"
#include "test_database.h"
#include "test_support.h"

namespace t6test {

// The one measurement row the test stored, read back through the record
// reader (a failed read or another count fails the test).
inline t6::StoredMeasurement OnlyStoredRow(t6::TDM1& dm)
{
    // The count is checked first, so a test that saved zero rows or several rows reports the
    // count. It is an EXPECT, not an ASSERT, because the function returns a value, so the first
    // row is still read.
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 1);
    t6::Dataset& m = dm.Messungen;
    // Reopens the dataset on all rows and moves to the first one, so ReadCurrentMeasurement reads
    // at that position.
    m.setSql(QStringLiteral("select * from MESSUNGEN"));
    m.open();
    m.first();
    const t6::StoredMeasurementResult r = t6::ReadCurrentMeasurement(m);
    EXPECT_TRUE(r.ok()) << r.Error.toStdString();
    // A failed read has already failed the test above; a default StoredMeasurement is then
    // returned, so callers never see an empty optional.
    return r.Measurement.value_or(t6::StoredMeasurement());
}

// Six empty WAV files as the sound list (the windows play them by index).
inline void LoadEmptySounds(t6::SoundPlayer& sounds)
{
    // Builds a fixed header followed by 32 zero bytes; the same array fills every slot.
    QByteArray wave("RIFF");
    wave.append(QByteArray::fromHex("24000000"));
    wave.append("WAVE");
    wave.append(QByteArray(32, '\0'));
    // Six identical entries, so any sound index from 0 to 5 the windows ask for stays in range.
    sounds.setSounds(std::vector<QByteArray>(6, wave), nullptr);
}

class PlatformWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace t6;
        // Every tick-count read in the code under test returns `now`, so time moves only when a
        // test adds to it.
        SetTickSource([this] { return now; });
        // The ASSERT stops SetUp if the seeded database cannot be built; the script adds patient
        // 5, which CurrentPatient refers to below.
        ASSERT_TRUE(CreateSeededDataModule(dm, tmp.path(), QStringLiteral(R"(
                insert into PATIENTEN (COUNTER, NAME, VORNAME) values (5, 'Muster', 'Erika');
                commit;)")));
        TSettings& s = st.ProgramSettings;
        s.smoothing_count = 3;
        s.SamplerateIndex = 4; // 50 Hz
        s.stat_schwelle = 150;
        s.autostart_schwelle = 50;
        // Kept in step with the 50 Hz SamplerateIndex above.
        st.SampleRateHz[0] = 50;
        st.DEVOnline = true;
        kabrix.station.open = true;
        st.WiredSensorCount = 1;
        st.CurrentPatient = 5;

        // WireTestServices fills the shared services first; the assignments after it replace the
        // station, sounds and callbacks with ones the tests can observe.
        WireTestServices(services, st, timers, store, dm, pictures);
        services.Station = &kabrix;
        services.Sounds = &sounds;
        services.AfterSave = [this] { ++afterSaves; };
        // Tests count the picker calls, and the callback acts as the user's choice by copying
        // pickerChoice into SelectedMeasurement.
        services.ChooseMeasurement = [this] {
            ++pickerShown;
            st.SelectedMeasurement = pickerChoice;
        };
        services.OpenSensorPlaces = [this](const QStringList& places) { sensorPlaces = places; };
        // Takes references to st, both devices, the window registry and both timers. Members are
        // destroyed in reverse order, and tick is declared after all of these, so it goes before
        // them.
        tick = std::make_unique<AcquisitionTick>(st, kabrix, sendrix, windows, timers.Timer1, timers.Entprell_Timer);
    }
    void TearDown() override { t6::SetTickSource({}); }

    // One block of sensor ch with five samples of a sway whose size and
    // speed follow `shape`.
    t6::SampleBlock Block(int ch, double shape = 1.0)
    {
        t6::SampleBlock block;
        // Byte 0 carries the channel. sampleNo is kept per channel (ch & 3), so each sensor's
        // blocks continue their own time axis at 0.02 s per sample. Example: the third block of
        // sensor 0 covers samples 10 to 14, which is t = 0.20 to 0.28.
        block.bytes[0] = static_cast<std::uint8_t>(ch);
        block.bytes[5] = 5;
        block.bytes[6] = 150;
        for (int i = 0; i < 5; ++i) {
            const double t = (sampleNo[static_cast<std::size_t>(ch & 3)]++) * 0.02;
            // shape scales the X amplitude and the X frequency but only the Y amplitude. With
            // shape 2, X swings up to 5000 at sin(10t) and Y up to 3000 at cos(3t); Z stays 16384.
            block.setSample(i,
                t6::TXYZ { static_cast<std::int16_t>(2500 * shape * std::sin(t * 5.0 * shape)),
                    static_cast<std::int16_t>(1500 * shape * std::cos(t * 3.0)), 16384 });
        }
        return block;
    }
    // `reads` reads of one block per sensor in the mask.
    void Queue(int reads, std::uint8_t sensors = 1, double shape = 1.0)
    {
        // Each outer pass queues one read. Inside it, blocks go in channel order for every bit set
        // in the mask; for example, sensors = 0b0101 queues blocks of channels 0 and 2.
        for (int r = 0; r < reads; ++r) {
            std::vector<t6::SampleBlock> blocks;
            for (int ch = 0; ch < 4; ++ch)
                if ((sensors >> ch) & 1)
                    blocks.push_back(Block(ch, shape));
            kabrix.station.queueBlocks(blocks);
        }
    }
    void Tick()
    {
        // The clock moves before the handler runs, so the handler sees one period of 50 pass on
        // each call.
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    void RunTicks(int max = 4000)
    {
        // Stops as soon as the acquisition switches Timer1 off, or after max ticks, so a run that
        // never ends cannot hang the test. The default 4000 ticks is 200000 on the fake clock.
        for (int n = 0; timers.Timer1.isActive() && n < max; ++n)
            Tick();
    }

    int Rows() { return dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(); }
    t6::StoredMeasurement LastRow() { return t6test::NewestMeasurement(dm.Messungen); }
    // A stored row as another installation could have written it; the
    // blobs are not checked.
    int InsertRow(int typ, const QByteArray& daten, const QByteArray& header)
    {
        // Counters run 901, 902 and so on, one per call; the returned counter lets the test find
        // its own row.
        const int counter = 900 + ++inserted;
        dm.IBDatabase1.execute(
            QStringLiteral(
                "insert into MESSUNGEN (COUNTER, DATUM, PATIENT, TYP, DATEN, HEADER) values (?, ?, ?, ?, ?, ?)"),
            { counter, QDateTime(QDate(2026, 3, 1), QTime(10, 0)), 5, typ, daten, header });
        // Commits the insert so the readers that follow see the row.
        dm.IBDatabase1.commitRetaining();
        return counter;
    }
    QByteArray Header(std::uint8_t mask, const t6::AxisConfig& axes, int zoom, int duration = 1)
    {
        // Header takes zoom before duration, while MakeTrialHeader takes them the other way round;
        // the call puts them back in its order.
        return t6::EncodeTrialHeader(t6::MakeTrialHeader(mask, axes, duration, zoom, 4));
    }
    QByteArray Blocks(int count, int ch, double shape)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            const t6::SampleBlock b = Block(ch, shape);
            // Appends the first kSampleBlockSize bytes of each block back to back. It advances
            // sampleNo just as live blocks do.
            out.append(reinterpret_cast<const char*>(b.bytes.data()), t6::kSampleBlockSize);
        }
        return out;
    }
    static int Pixels(const QImage& image, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Reads each scan line as QRgb values, which needs a 32-bit pixel format.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                n += (line[x] | 0xFF000000u) == (colour | 0xFF000000u);
        }
        return n;
    }

    std::uint32_t now = 100000;
    // Per-channel sample counters that give Block its time axis.
    std::array<int, 4> sampleNo {};
    int afterSaves = 0;
    int pickerShown = 0;
    int pickerChoice = 0;
    int inserted = 0;
    QStringList sensorPlaces;
    // tmp is declared before store, because store's file lives in tmp's directory.
    TempDir tmp;
    MessageRecorder messages;
    t6::TDM1 dm;
    t6::AcquisitionState st;
    t6::RegistryStore store { QString::fromLatin1(t6::ProgramKey), tmp.file("Tremora6.reg") };
    t6::ScriptedKabrix kabrix;
    t6::ScriptedSendrix sendrix;
    t6::MeasurementWindows windows;
    t6::DeviceTimers timers;
    std::unique_ptr<t6::AcquisitionTick> tick;
    t6::PictureList pictures;
    t6::FakeSoundPlayer sounds;
    t6::MeasurementServices services;
};

} // namespace t6test
