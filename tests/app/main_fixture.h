#pragma once
// The program started in this process on the offscreen platform: a fresh
// embedded database below a temporary data root, a settings store in the
// temporary folder, the pictures, sounds and translations of the build, the
// scripted device simulator (or the program's own choice), a fake sound player and a recorder
// that answers the messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "core/data/folders.h"
#include "core/data/tdm1.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/data/schema.h"
#include "core/records/acquisition_state.h"
#include "app/device_station.h"
#include "app/startup.h"
#include "app/tform1.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/registry/registry_store.h"
#include "newest_measurement.h"
#include "test_database.h"
#include "test_support.h"

namespace t6test {

// Runs check while the next modal window runs, then closes that window.
inline void WhileModal(const std::function<void(QWidget*)>& check)
{
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        check(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

inline const QString kBuildProgramDir = QStringLiteral(T6_BINARY_DIR "/bin/");

class ProgramFixture {
public:
    ProgramFixture()
    {
        configDir = tmp.path() + "/config";
        dataRoot = tmp.path() + "/data";
        programDir = tmp.path() + "/program/";
        env.set("TREMORA_CONFIG_DIR", configDir.toLocal8Bit());
        env.set("TREMORA_DATA_ROOT", dataRoot.toLocal8Bit());
        // The program folder: the build's resources, linked.
        QDir().mkpath(programDir);
        for (const QString& name : QDir(kBuildProgramDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            if (name.startsWith("Tremora") || name == "translations")
                QFile::link(kBuildProgramDir + name, programDir + name);
        folders = t6::MakeDataFolders(dataRoot, tmp.path() + "/temp/Kessmar");
        registryFile = t6::DefaultRegistryFile(t6::ProgramKey);
    }
    ~ProgramFixture() { program.reset(); }

    // A new database with the current schema; open while seeding.
    t6::fb::Database& CreateDatabase()
    {
        QDir().mkpath(folders.databaseDir);
        connection.database = folders.databaseFile;
        EXPECT_NO_THROW(CreateCurrentDatabaseCopy(connection)) << connection.database.toStdString();
        seed = std::make_unique<t6::fb::Database>();
        seed->connect(connection);
        return *seed;
    }
    // A fresh database with the platform device for 2D measurements and one
    // patient, Erika Muster; returns her counter.
    int CreateDatabaseWithPlatformAndPatient()
    {
        auto& db = CreateDatabase();
        db.execute("insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D) values (20001, 'Stavolin', 0, 0, 1)");
        db.commit();
        return AddPatient("Erika", "Muster");
    }
    int AddPatient(const QString& vorname, const QString& name)
    {
        seed->execute("insert into PATIENTEN (COUNTER, VORNAME, NAME) values (?, ?, ?)", {++lastPatient, vorname, name});
        seed->commit();
        return lastPatient;
    }
    int AddMeasurement(int patient, const QDateTime& when, int typ, const QVariant& geraet = 10000)
    {
        seed->execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT, GERAET, DATEN) values (?, ?, ?, ?, ?, ?)",
                      {++lastMeasurement, when, typ, patient, geraet, QByteArray("\x01\0\0\0\0\0\0\0", 8)});
        seed->commit();
        return lastMeasurement;
    }
    void CloseSeed()
    {
        if (seed)
            seed->disconnect();
        seed.reset();
    }

    t6::StartOptions Options()
    {
        t6::StartOptions o;
        o.dataRoot = dataRoot;
        o.tempDir = folders.tempDir;
        o.programDir = programDir;
        o.store = store.get();
        o.state = state.get();
        o.screenSize = screen;
        o.messageBoxes = false;
        o.pause = [this](int ms) { pauses << ms; };
        auto sounds = std::make_unique<t6::FakeSoundPlayer>();
        fakeSounds = sounds.get();
        o.sounds = std::move(sounds);
        o.starter = [this](const QString& program, const QStringList& args, const QString& dir) {
            started << (QStringList{program, dir} + args);
            return true;
        };
        if (programDevices)
            return o;  // the program chooses its devices itself (TREMORA_DEVICES)
        o.makeBackend = [this](int) {
            t6::DeviceBackend b;
            auto k = std::make_unique<t6::ScriptedKabrix>();
            auto s = std::make_unique<t6::ScriptedSendrix>();
            k->deviceCount = stationPresent ? 1 : 0;
            k->countRepeat = stationPresent ? 1 : 0;
            k->station.firmware = "HW-4.2";
            kabrix = k.get();
            sendrix = s.get();
            if (onBackend)
                onBackend(*k, *s);
            b.kabrix = std::move(k);
            b.sendrix = std::move(s);
            return b;
        };
        return o;
    }

    t6::StartResult Start()
    {
        CloseSeed();
        store = std::make_unique<t6::RegistryStore>(t6::ProgramKey, registryFile);
        t6::StartResult result = t6::StartResult::Running;
        program = t6::StartTremora(Options(), &result);
        return result;
    }
    t6::TForm1& Form1() { return *program->Form1; }

    // Acquisition ticks 50 ms apart on the clock `now` until the trial ends.
    void RunAcquisition(std::uint32_t& now)
    {
        t6::DeviceStation& devices = *Form1().Devices();
        for (int n = 0; devices.timers().Timer1.isActive() && n < 1000; ++n) {
            now += 50;
            devices.tick().Timer1Timer(&devices.timers().Timer1);
        }
    }
    // The measurement saved last, read back through the record reader.
    t6::StoredMeasurement NewestMeasurement() { return t6test::NewestMeasurement(program->DM1->Messungen); }

    // The settings file as another program would read it afresh.
    std::unique_ptr<t6::RegistryStore> ReadBack() const
    {
        return std::make_unique<t6::RegistryStore>(t6::ProgramKey, registryFile);
    }

    // The environment the program under test reads; restored when the
    // fixture ends.
    ScopedEnv env;
    TempDir tmp;
    MessageRecorder messages;
    QString configDir, dataRoot, programDir, registryFile;
    t6::DataFolders folders;
    t6::fb::ConnectionParams connection;
    std::unique_ptr<t6::fb::Database> seed;
    std::unique_ptr<t6::AcquisitionState> state = std::make_unique<t6::AcquisitionState>();
    std::unique_ptr<t6::RegistryStore> store;
    QSize screen{1280, 1024};
    bool stationPresent = false;
    // The program's own device choice in place of the scripted devices.
    bool programDevices = false;
    std::function<void(t6::ScriptedKabrix&, t6::ScriptedSendrix&)> onBackend;
    t6::ScriptedKabrix* kabrix = nullptr;
    t6::ScriptedSendrix* sendrix = nullptr;
    t6::FakeSoundPlayer* fakeSounds = nullptr;
    QList<int> pauses;
    QList<QStringList> started;
    std::unique_ptr<t6::Tremora> program;
    int lastPatient = 0;
    int lastMeasurement = 0;
};

}  // namespace t6test
