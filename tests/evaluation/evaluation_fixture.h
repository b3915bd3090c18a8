/*
 * Builds the inputs the evaluation tests feed in: encoded sample-block trials, trial headers, the
 * DATEN/HEADER blob pair and the pipeline settings. SwayTrial and ConstantTrial produce block
 * streams, Trials turns a list of amplitudes into such streams, and Blobs encodes them with one
 * identical header per trial. EvaluationDbTest seeds a temporary database with device 20001 and
 * patient 5, fills the acquisition state, and connects the evaluation form's services to fixture
 * fields the tests can set. AddRow inserts a MESSUNGEN row from such blobs, and OpenFromTile opens
 * it the way a tile click does.
 */
#pragma once
// Stored measurements made for the evaluation tests: sway trials of a given
// size, rows in a real embedded database, and the evaluation window over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "core/settings/settings.h"
#include "evaluation/evaluation_model.h"
#include "evaluation/tauswert_form.h"
#include "core/records/measurement_record.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/media/picture_list.h"
#include "platform/registry/registry_store.h"
#include "test_database.h"
#include "test_support.h"

namespace etest {

// A trial of `seconds` at 50 Hz: five samples per block, an ellipse of the
// given amplitude with jitter (a larger amplitude scores lower).
inline QByteArray SwayTrial(double amplitude, int seconds = 3, int phase = 0, std::uint8_t sensor = 0)
{
    QByteArray out;
    // Ten blocks of five samples per second gives 50 samples per second at the 0.02 s step below;
    // three seconds make 30 blocks and 150 samples.
    const int blocks = seconds * 10;
    // Offsets the sample index so trials with different phases start at different points of the
    // curves; phase 2 starts at n = 14, t = 0.28 s.
    int n = phase * 7;
    for (int b = 0; b < blocks; ++b) {
        t6::SampleBlock block;
        block.bytes[0] = sensor;
        // Byte 5 holds the block's sample count, as ConstantTrial shows when it writes a partial
        // count; every block here is full.
        block.bytes[5] = 5;
        for (int i = 0; i < 5; ++i) {
            const double t = (n++) * 0.02;
            // A 5 rad/s swing scaled by the amplitude plus a fixed 300-unit jitter at 31 rad/s;
            // with the amplitudes the tests use (at most 5000) the sum fits in int16.
            const auto x = static_cast<std::int16_t>(amplitude * std::sin(t * 5.0) + 300 * std::sin(t * 31));
            // Y swings at 0.6 of the amplitude with no jitter, and z stays at 16384 for every
            // sample.
            const auto y = static_cast<std::int16_t>(amplitude * 0.6 * std::cos(t * 3.0));
            block.setSample(i, t6::TXYZ { x, y, 16384 });
        }
        // The whole fixed-size block is appended whatever the sample count, so the trial's length
        // is always a multiple of kSampleBlockSize.
        out.append(reinterpret_cast<const char*>(block.bytes.data()), t6::kSampleBlockSize);
    }
    return out;
}

// A trial of `count` samples all at (x, y) (raw units), five to a block.
inline QByteArray ConstantTrial(int count, std::int16_t x, std::int16_t y, std::uint8_t sensor = 0)
{
    QByteArray out;
    // A count of 0 returns an empty array, which the blob encoding treats as a trial without data.
    for (int done = 0; done < count;) {
        t6::SampleBlock b;
        b.bytes[0] = sensor;
        // Only the last block can be partial: a count of 12 gives blocks of 5, 5 and 2, and byte 5
        // of the last one records 2.
        const int n = std::min(5, count - done);
        b.bytes[5] = std::uint8_t(n);
        for (int i = 0; i < n; ++i)
            b.setSample(i, t6::TXYZ { x, y, 16384 });
        out.append(reinterpret_cast<const char*>(b.bytes.data()), t6::kSampleBlockSize);
        done += n;
    }
    return out;
}

// Defaults of 3 s, zoom 4, rate index 4 and channel mask 1; the model tests replay such trials
// with Zoom 4, 50 Hz and the default axis config to match. The damaged-record tests overwrite
// bytes 33 and 34 of this encoding to change zoom and rate.
inline QByteArray Header(int seconds = 3, int zoom = 4, int rateIndex = 4, std::uint8_t mask = 1)
{
    return t6::EncodeTrialHeader(t6::MakeTrialHeader(mask, t6::WindowDefaultAxisConfig(), seconds, zoom, rateIndex));
}

// DATEN and HEADER of trials (an empty entry is a trial without data).
inline std::pair<QByteArray, QByteArray> Blobs(const std::vector<QByteArray>& trials, int seconds = 3, int zoom = 4)
{
    // Every trial gets the same header, empty ones included, so the header count always equals the
    // trial count.
    std::vector<QByteArray> headers(trials.size(), Header(seconds, zoom));
    return { t6::EncodeDatenBlob(trials), t6::EncodeHeaderBlob(headers) };
}

inline std::vector<QByteArray> Trials(std::initializer_list<double> amplitudes, int seconds = 3)
{
    std::vector<QByteArray> out;
    int i = 0;
    for (double a : amplitudes)
        out.push_back(a < 0 ? QByteArray() : SwayTrial(a, seconds, i++));
    return out;
}

// The program's pipeline settings as the tests set them.
inline t6::PipelineConfig BaseConfig()
{
    t6::PipelineConfig c;
    // The same smoothing count and threshold SetUp writes into ProgramSettings; callers add type,
    // zoom, rate and sensor map before calling ReplayBlocks.
    c.SmoothingCount = 3;
    c.StatSchwelle = 150;
    return c;
}

class EvaluationDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT_TRUE stops SetUp, and with it the test, when seeding fails.
        ASSERT_TRUE(t6test::CreateSeededDataModule(dm, tmp.path(), QStringLiteral(R"(
            insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D) values (20001, 'Stavolin 515', 0, '1', 1);
            insert into PATIENTEN (COUNTER, NAME, VORNAME, GEBURTSJAHR) values (5, 'Muster', 'Erika', '1961-04-02');
            commit;)")));
        st.TempDir = tmp.path() + "/Kessmar/";
        st.ProgramSettings.smoothing_count = 3;
        st.ProgramSettings.stat_schwelle = 150;
        st.Labels.ZoomNames = { "niedrig", "mittel", "hoch" };
        st.Labels.LatchNames = { "Beide Riegel offen", "Ein Riegel geschlossen", "Beide Riegel geschlossen" };
        st.CurrentPatient = 5;
        // The patients dataset is opened on patient 5, the current patient, so the form can show
        // that name.
        dm.Patienten.setSql(QStringLiteral("Select * from Patienten where Counter = 5"));
        dm.Patienten.open();
        // The program's picture list when the build made it (backgrounds).
        QString error;
        pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error);
        t6::EvaluationServices s;
        s.State = &st;
        s.Pictures = &pictures;
        s.Registry = &store;
        s.Data = &dm;
        // The picker callbacks only copy pickPatient and pickMeasurement into the state, so a test
        // decides what the pickers return by setting those fields before a click; 0 acts as a
        // cancelled pick.
        s.OeffnePatient = [this] { st.PickedPatient = pickPatient; };
        s.PickMeasurement = [this] { st.SelectedMeasurement = pickMeasurement; };
        s.AfterClose = [this] { ++afterClose; };
        // The services hold raw pointers to fixture members; form is the last member declared, so
        // it is destroyed before the state, pictures, store and data module it points to.
        form = std::make_unique<t6::TAuswert_Form>(s);
        form->resize(1020, 768);
    }

    int AddRow(int typ, const std::pair<QByteArray, QByteArray>& blobs, const QVariantMap& extra = {})
    {
        // The generator supplies a fresh COUNTER, so repeated calls within one test give distinct
        // rows.
        const int counter = int(dm.IBDatabase1.generatorNext("MESSUNG_COUNTER"));
        QStringList cols { "COUNTER", "PATIENT", "TYP", "DATUM", "DATEN", "HEADER" };
        QVariantList params { counter, 5, typ, QDateTime(QDate(2026, 3, 14), QTime(9, 30)), blobs.first, blobs.second };
        // QVariantMap iterates in key order, so extra columns follow the fixed six in alphabetical
        // order; names and values stay paired because both lists grow together.
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            cols << it.key();
            params << it.value();
        }
        QStringList marks;
        // One placeholder per column keeps the value count equal to the column count.
        for (int i = 0; i < cols.size(); ++i)
            marks << "?";
        dm.IBDatabase1.execute(
            QString("insert into MESSUNGEN (%1) values (%2)").arg(cols.join(","), marks.join(",")), params);
        // Committed at once so the form's own queries see the new row.
        dm.CommitRetaining();
        return counter;
    }

    // The tile click: the row of the current patient, without pickers.
    void OpenFromTile(int counter)
    {
        st.SelectedMeasurement = counter;
        // Tag 1 makes LMDLabel17Click load st.SelectedMeasurement directly; the menu test uses tag
        // 0, which asks the pickers first.
        form->SetTag(1);
        form->LMDLabel17Click();
        form->show();
    }

    // Declared before store, whose initializer calls tmp.file, so the directory exists first.
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    t6::TDM1 dm;
    t6::AcquisitionState st;
    t6::PictureList pictures;
    // The registry file lives in the temporary directory, so axis settings written by the form
    // never outlive the test.
    t6::RegistryStore store { QString::fromLatin1(t6::ProgramKey), tmp.file("Tremora6.reg") };
    std::unique_ptr<t6::TAuswert_Form> form;
    // Defaults to the seeded patient and a cancelled measurement pick.
    int pickPatient = 5;
    int pickMeasurement = 0;
    int afterClose = 0;
};

} // namespace etest
