#pragma once
// AcquisitionState: the shared variables of the main program that every
// measurement, evaluation and report window reads. The program has one,
// reached through State(); logic takes the state it works on as a
// parameter, so tests and replays build their own.
//
// Arrays that the windows index from 1 (TrialPoints and the like) have an
// unused entry 0. The pipeline's mutable part (filter windows, smoothing
// history, CurrentValues, Stats, counters) lives in `pipeline`.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "core/records/label_tables.h"
#include "core/records/memory_stream.h"
#include "core/records/mess_header.h"
#include "core/records/pipeline_state.h"
#include "core/records/records.h"
#include "core/records/type_codes.h"
#include "core/settings/binary_records.h"
#include "core/settings/db_filter.h"
#include "core/settings/settings_record.h"

namespace t6 {

struct AcquisitionState {
    AcquisitionState() = default;
    AcquisitionState(const AcquisitionState&) = delete;
    AcquisitionState& operator=(const AcquisitionState&) = delete;

    // Kind of the open live window or of the loaded measurement (0 = none),
    // and the kind whose scale and rules Statistik applies.
    std::int32_t MeasurementType = 0;
    std::int32_t StatisticsType = 0;

    SampleBlock CurrentBlock;
    // Samples per quadrant: X<0,Y<0 / X>0,Y<0 / X>0,Y>0 / X<0,Y>0.
    std::array<std::int32_t, 4> QuadrantCounters{};

    // Sensors of the USB base station (wired ones occupy the first slots).
    std::uint8_t RadioSensorCount = 0;
    std::uint8_t WiredSensorCount = 0;
    std::array<std::uint8_t, 4> SensorBattery{};  // below 85 counts as low
    std::array<std::uint8_t, 4> SensorRssi{};
    std::array<QString, 4> SensorHintText;    // eight characters each, code 0 included
    std::array<QString, 4> SensorSerialText;  // eight characters each
    QString HardwareText;                     // firmware text of the base station
    std::uint8_t LastInputFlags = 0;
    std::int32_t SensorButtonCount = 0;  // falling edges of input bit 0
    bool SensorButtonFlag = false;       // a falling edge of input bit 1 was seen
    bool DEVOnline = false;              // the USB base station is open

    std::uint8_t ActiveChannels = 0;  // sensor selection, bit k = sensor k
    std::int32_t SelectedSensorCount = 0;
    AxisConfig SensorConfig{};                      // axes of the open window
    std::array<AxisConfig, 2> SensorMap{};          // [0] live/loaded trial, [1] comparison
    std::array<std::uint8_t, 2> AcquireChannelMask{};  // [0] trial, [1] comparison

    std::array<std::int32_t, 20> RangeIndex{};       // zoom level per trial (k-1) or plot (0..3)
    std::array<std::int32_t, 4> LoadedRangeIndex{};  // zoom levels of a loaded comparison
    // [0] rate of the live or loaded measurement, [1] of a second one. They
    // start at the default rate (50 Hz), so nothing ever divides by zero.
    std::array<std::uint16_t, 2> SampleRateHz{SampleRateTable[kDefaultSampleRateIndex],
                                              SampleRateTable[kDefaultSampleRateIndex]};
    std::uint32_t LastPacketTick = 0;
    bool AutostartArmed = false;
    std::int32_t DebounceTarget = 0;  // 0..14

    std::array<TSendrixDEV, 4> RadioDevices;
    std::uint8_t RadioDeviceCount = 0;  // used as at most 4
    bool CyberTestDevicePresent = false;
    std::int32_t LowBatteryTicks = 0;

    // Filter windows, smoothing history, live values, statistics.
    PipelineState pipeline;

    StreamTable DataStreams;
    StreamTable HeaderStreams;
    MemoryStream ReplayBuffer;
    // Empties all the streams (they stay allocated).
    void ClearStreams();
    std::array<MemoryStream, 2> CurveDataCopy;
    std::array<MemoryStream, 2> CurveHeaderCopy;

    TSettings ProgramSettings;
    CustomerHeader CustomerHeaderData;
    t6::PracticeDetails PracticeDetails;
    TDBFilter FilterCriteria;
    LabelTables Labels;

    QString TempDir;
    QString DatabaseDir;
    QString ExportDir;

    std::int32_t CurrentPatient = 0;       // COUNTER of the loaded patient, 0 = none
    std::int32_t PickedPatient = 0;        // chosen in the patient picker, 0 = none
    std::int32_t SelectedMeasurement = 0;  // COUNTER, 0 = none
    double LoadedDate = 0.0;               // DATUM of the loaded measurement
    std::vector<TMessHeader> MessHeaders;  // the loaded patient's measurements, newest first
    QStringList ConditionList;             // condition lines for the query builders

    std::int32_t TrialIndex = 0;
    std::array<std::int32_t, kMaxTrials + 1> TrialPoints{};   // 1..20
    std::array<double, kMaxTrials + 1> TrialFrequency{};      // 1..20
    std::array<double, kMaxTrials + 1> TrialCoordFactor{};    // 1..20
    std::int32_t SampleCounter = 0;
    std::array<std::int32_t, 4> SlotSampleCounter{};
    bool DisplayLatch = false;
    std::int32_t MeasureDuration = 0;
    std::int32_t ReplayFirstRecord = 0;
    TXYZ StripLastPoint;
    std::array<QPoint, 4> SplinePoints{};
    std::array<QPoint, 4> SplinePointsX{};
    std::array<QPoint, 4> SplinePointsY{};
    std::array<std::array<QPoint, 4>, 4> SlotSplinePoints{};
    // Icon per sensor slot: -1 not yet set, 0 empty, 1 wired, 2/3 radio good/low.
    std::array<std::int32_t, 4> BatteryIconState{};
    std::int32_t CountdownValue = 0;
    // Kind of the measurement whose result picture page 3 of the patient
    // report prints.
    std::int32_t PrintedType = 0;
    // Hand-over of the progress view: kind, device counter and device name.
    std::int32_t ProgressType = 0;
    std::int32_t ProgressDevice = 0;
    QString ProgressDeviceName;
    bool CoordinationRunning = false;
    bool CoordinationWithPlatform = true;
    QString ExternalEvalParams;
};

// The program's single instance, created on first use.
AcquisitionState& State();

}  // namespace t6
