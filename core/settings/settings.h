#pragma once
// Reading and writing of the program settings in the registry store:
// section "Settings" and the per-window sections under
// "Software\Kessmar\Tremora6\Settings", the binary records "Kundendaten" and
// "PracticeDetails", the filter criteria of section "DBFilter" and the
// measurement windows' axis values.
//
// Every value reads as its default when it is missing or its text does not
// convert, and is held to its limits; see settings.cpp for each rule.
// Writers only collect the writes in the store; RegistryStore::Flush()
// merges them into the file (SaveSettings flushes).
#include <QDate>
#include <QString>

#include "core/records/acquisition_state.h"
#include "core/settings/binary_records.h"
#include "core/settings/db_filter.h"
#include "core/settings/settings_record.h"
#include "platform/registry/registry_store.h"

namespace t6 {

// Registry value names of the binary records under ProgramKey.
inline const char* const kPracticeDetailsValue = "PracticeDetails";
inline const char* const kCustomerHeaderValue = "Kundendaten";

// The moving-average length for a stored "smoothing" value (held to 1..10)
// at a sample-rate index: multiplied by rate div 50 and held to 80.
std::int32_t ScaledSmoothingCount(std::int32_t smoothing, int samplerateIndex);

// Section "Settings" and every per-window section. exportDirDefault is the
// default of "export_path" (ExportDir of the data module).
TSettings ReadProgramSettings(RegistryStore& store, const QString& exportDirDefault);
// Collects the writes of the exit in their order: section "Settings", the
// two binary records, the per-window sections. The values the program only
// reads ("smoothing", "filter", "splines", "samplerate", "baudrate") are not
// written.
void WriteProgramSettings(RegistryStore& store, const TSettings& settings, const CustomerHeader& header,
                          const PracticeDetails& practice);

// The report header ("Kundendaten" and "Kundenlogo" of section "Settings")
// and the practice details, each as the exit writes them.
void WriteReportHeader(RegistryStore& store, const CustomerHeader& header, const QString& logoPath);
void WritePracticeDetails(RegistryStore& store, const PracticeDetails& practice);

// The device backend's text ("devices" of section "Settings": "library",
// "library:<folder>", "simulator" ...); empty when not set. Only read.
QString ReadDevicesSetting(RegistryStore& store);

// Missing: all lines empty; short: the beginning filled; longer: the first
// 144 / 391 bytes taken. Length bytes are held to their field.
CustomerHeader ReadCustomerHeader(RegistryStore& store);
PracticeDetails ReadPracticeDetails(RegistryStore& store);

// Section "DBFilter". Missing or unreadable dates read as today.
TDBFilter ReadDBFilter(RegistryStore& store, const QDate& today = QDate::currentDate());
// Collects the writes of the filter dialog's "Anwenden" (dates as whole day
// numbers, flags as "0"/"1", "Gruppe1".."Gruppe10").
void WriteDBFilter(RegistryStore& store, const TDBFilter& filter);

// A window's 28-byte axis value under ProgramKey (e.g. "StavolinXYAxisConfig").
// Missing, empty or not binary: defaults. Shorter: its bytes over defaults.
// Longer: its first 28 bytes. A Slot outside 0..slotCount-1 takes the
// default entry's Slot.
AxisConfig ReadAxisConfig(RegistryStore& store, const QString& valueName, const AxisConfig& defaults,
                          int slotCount = 4);
void WriteAxisConfig(RegistryStore& store, const QString& valueName, const AxisConfig& config);

// Start of the main program: every setting read into the state
// (ProgramSettings, CustomerHeaderData, PracticeDetails, FilterCriteria) and
// SampleRateHz[0] derived. "export_path" defaults to state.ExportDir.
void LoadSettings(RegistryStore& store, AcquisitionState& state, const QDate& today = QDate::currentDate());
// What a dialog's confirmation keeps is written at once, so that a program
// that is killed later does not lose it: the report header lines and logo,
// the practice details, a measurement window's axis value, the autostart
// threshold, the raw export's folder. Each writes its
// values, then Flush(); returns the flush result (a failure has been shown).
bool SaveReportHeader(RegistryStore& store, const AcquisitionState& state);
bool SavePracticeDetails(RegistryStore& store, const AcquisitionState& state);
bool SaveAxisConfig(RegistryStore& store, const QString& valueName, const AxisConfig& config);
bool SaveAutostartThreshold(RegistryStore& store, const AcquisitionState& state);
bool SaveExportPath(RegistryStore& store, const AcquisitionState& state);
// Exit of the main program: WriteProgramSettings, then Flush(). Returns the
// flush result (a failure has been shown to the user).
bool SaveSettings(RegistryStore& store, const AcquisitionState& state);

}  // namespace t6
