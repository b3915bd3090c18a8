// Keys at the end of their range, for every way the program makes a new row:
// a patient as the patient window makes it, a measurement as a measurement
// window saves it, a group of the group manager, and the patient,
// measurement, group and device that an import brings. A counter one below
// the last key gives the last key 2147483646; a counter at the last key, or
// past it (every key given, or beyond as dialect 1 reads it), refuses the
// row in German, leaves the counter and every row as they were, and never
// hands out a key narrowed to a negative number.
#include <functional>

#include "backup_fixture.h"
#include "core/data/keys.h"
#include "core/patients/groups.h"
#include "core/records/measurement_row_tdm1.h"
#include "platform/firebird/wide_counter.h"
#include "tests/core/data/server/recorded_row.h"

using namespace t6;

class KeyLimits;

namespace {

struct LimitCase {
    const char* name;
    const char* generator;
    const char* table; // where the new row goes
    const char* state; // what the refusal says became of the data
    // Makes one new row through the program: empty when made, else the
    // text the user reads.
    std::function<QString(KeyLimits&)> make;
};

} // namespace

// Beside the seed, a patient whose import needs a new key of each kind: a
// group and a device whose names this installation no longer holds.
class KeyLimits : public BackupDbTest, public ::testing::WithParamInterface<size_t> {
public:
    static std::vector<LimitCase> Cases();

    QString NewPatient()
    {
        Dataset& p = dm.Patienten;
        try {
            p.close();
            p.setSql(QStringLiteral("Select * from Patienten"));
            p.open();
            p.append();
            p.setField("NAME", "Neu");
            p.post();
            dm.CommitRetaining();
            return {};
        } catch (const fb::DatabaseError& e) {
            return e.text();
        }
    }
    QString NewMeasurement()
    {
        const RowWriteResult r = WriteMeasurementRowSafely(dm, t6test::RecordedRow(p1), std::nullopt);
        return r.Ok ? QString() : r.Error;
    }
    QString NewGroup()
    {
        switch (AddGroup(dm, QStringLiteral("Neu %1").arg(++groupsMade))) {
        case AddGroupResult::Added:
            return {};
        case AddGroupResult::NoKeyLeft:
            return KeysExhaustedText(QLatin1String(kGroupCounter));
        default:
            return QStringLiteral("other refusal");
        }
    }
    // The group and device the archive brings are new to this
    // installation before each import.
    void RenameWhatTheArchiveBrings()
    {
        db().execute("update GRUPPEN set NAME = 'Alt ' || COUNTER where NAME = 'Mitgebracht'");
        db().execute("update GERAETE set NAME = 'Alt ' || COUNTER where NAME = 'Mitgebracht'");
        dm.CommitRetaining();
    }
    QString Import()
    {
        try {
            MergeExchangePatients(dm, dm2, { traveller });
            return {};
        } catch (const RunError& e) {
            return e.text();
        }
    }

protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
        const int group = AddGroupRow("Mitgebracht");
        const int device = int(db().generatorNext("GEN_GERAETE_ID"));
        db().execute("insert into GERAETE (COUNTER, NAME) values (?, 'Mitgebracht')", { device });
        traveller = AddPatient("Reise", "Patient", "30", { { "GRUPPE1", group } });
        AddRecording(traveller, 100, device, t6test::Noise(100, 5));
        dm2.SetFolder(folders.databaseDir);
        dm2.SetLogin(connection);
        RunExport(dm, dm2, { traveller }, tmp.file("reise.exp"));
        ReadExchangeArchive(dm2, tmp.file("reise.exp"));
    }

    void SetCounter(const QString& generator, qint64 value)
    {
        // Past 2^31 the value is reached in steps (dialect 1 takes no larger
        // number).
        db().setGenerator(generator, std::min(value, kLargestCounter));
        if (value > kLargestCounter)
            db().generatorNext(generator, value - kLargestCounter);
        dm.CommitRetaining();
    }

    Tdm2 dm2;
    int traveller = 0;
    int groupsMade = 0;
};

std::vector<LimitCase> KeyLimits::Cases()
{
    const char* nothing = "Es wurde nichts gespeichert; die Datenbank ist unverändert.";
    const char* notTaken = "Es wurden keine Daten übernommen.";
    return {
        { "patient", kPatientCounter, "PATIENTEN", nothing, &KeyLimits::NewPatient },
        { "measurement", kMeasurementCounter, "MESSUNGEN",
            "Die Messung wurde nicht gespeichert und bleibt im Fenster; die Datenbank ist unverändert.",
            &KeyLimits::NewMeasurement },
        { "group", kGroupCounter, "GRUPPEN", nothing, &KeyLimits::NewGroup },
        { "imported patient", kPatientCounter, "PATIENTEN", notTaken, &KeyLimits::Import },
        { "imported measurement", kMeasurementCounter, "MESSUNGEN", notTaken, &KeyLimits::Import },
        { "imported group", kGroupCounter, "GRUPPEN", "dieser Patient wurde nicht übernommen. Zuvor übernommene "
                                                      "Patienten: 0.",
            &KeyLimits::Import },
        { "imported device", kDeviceCounter, "GERAETE", "dieser Patient wurde nicht übernommen. Zuvor übernommene "
                                                        "Patienten: 0.",
            &KeyLimits::Import },
    };
}

TEST_P(KeyLimits, TheLastKeyIsGivenAndThenNoMore)
{
    const LimitCase c = Cases().at(GetParam());
    const QString generator = QLatin1String(c.generator);
    const QString keyed = QStringLiteral("select count(*) from %1 where COUNTER = ?").arg(QLatin1String(c.table));

    SetCounter(generator, kLargestKey - 1);
    RenameWhatTheArchiveBrings();
    const QString made = c.make(*this);
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    EXPECT_EQ(Count(keyed, { kLargestKey }), 1);

    for (const qint64 counter : { kLargestKey, kLargestCounter, kLargestCounter + 5 }) {
        SCOPED_TRACE(counter);
        SetCounter(generator, counter);
        RenameWhatTheArchiveBrings();
        const QStringList before = State();
        const QString refused = c.make(*this);
        EXPECT_TRUE(refused.contains(KeysExhaustedReason(generator, 1, 0))) << refused.toStdString();
        EXPECT_TRUE(refused.contains(QString::fromUtf8(c.state))) << refused.toStdString();
        EXPECT_TRUE(refused.endsWith(KeysExhaustedAdvice())) << refused.toStdString();
        EXPECT_EQ(fb::WideGeneratorValue(connection, generator), counter);
        EXPECT_EQ(State(), before);
        for (const QString& table : KeyedTables())
            EXPECT_EQ(Count(QStringLiteral("select count(*) from %1 where COUNTER < 0").arg(table)), 0)
                << table.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyLimits, ::testing::Range(size_t(0), KeyLimits::Cases().size()),
    [](const ::testing::TestParamInfo<size_t>& info) {
        std::string name = KeyLimits::Cases().at(info.param).name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });
