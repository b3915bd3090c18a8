#pragma once
// The loaded patient as the main window shows it: the measurement list of
// the patient (MessHeaders, built by FillMessHeader) and what Ladepatient
// puts on the window (name, link and header texts, the four tiles, the
// scroll bar). The window renders a PatientView; it computes nothing itself.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "core/records/label_tables.h"
#include "core/records/mess_header.h"

namespace t6 {

class ConditionList;
class TDM1;
struct AcquisitionState;
struct TDBFilter;

// Device counter used for a measurement stored without device (GERAET null):
// the first platform model of the seed rows.
constexpr int kDefaultDeviceCounter = 10000;

// Number of trials of a DATEN blob: its first four bytes as a little-endian
// 32-bit integer. 0 for a blob shorter than four bytes and for a count that
// the blob cannot hold (negative, or more trials than 4-byte length fields
// fit behind it).
std::int32_t TrialCountOfDaten(const QByteArray& daten);
// The same from the blob's first bytes and its whole length.
std::int32_t TrialCountOfDaten(const QByteArray& head, qint64 length);

// The measurements the condition lines select, newest first, the filter's
// date range applied while filterOn; the list entries as FillMessHeader
// makes them. Leaves dm.Messungen open on that list and dm.Geraete on the
// last device lookup. Database errors propagate as fb::DatabaseError.
std::vector<TMessHeader> ReadMessHeaders(TDM1& dm, const TDBFilter& criteria, bool filterOn,
                                         const ConditionList& lines);

// Rebuilds state.MessHeaders for state.CurrentPatient: the patient's
// measurements, newest first, the filter's date range applied while
// filterOn. Leaves dm.Messungen open on that list and dm.Geraete on the last
// device lookup. Database errors propagate as fb::DatabaseError.
void FillMessHeader(TDM1& dm, AcquisitionState& state, bool filterOn);

// Tile background colours ($BBGGRR): even entries white, odd light grey.
constexpr std::uint32_t kTileColorEven = 0xFFFFFF;
constexpr std::uint32_t kTileColorOdd = 15658734;

struct TileView {
    bool visible = false;
    int entry = -1;          // index into MessHeaders
    QString title;           // "%s [%s]" for platform kinds, the kind name otherwise
    QString dateText;        // "Datum: dd.MM.yyyy hh:mm:ss"
    std::uint32_t color = kTileColorEven;  // $BBGGRR
};

// The title of a measurement as tiles and lists show it. Types 104 and 105
// take the last two platform names; a code of no table gives an empty text.
QString MeasurementTitle(const TMessHeader& header, const LabelTables& labels, bool withDevice);

// The four tiles for scroll position `position` (entries position ..
// position + 3; tiles beyond the list are hidden).
std::array<TileView, 4> FillTiles(const std::vector<TMessHeader>& headers, const LabelTables& labels,
                                  int position);

// Scroll rule: a requested position is held to 0 .. count - 4.
int ClampScrollPosition(int requested, int count);

struct PatientView {
    bool hasPatient = false;
    QString vorname;
    QString name;
    QString patientName;   // "%s %s" of first and last name; empty without patient
    bool linksEnabled = false;  // LMDLabel3..5 and the actions EditPatient, PrintPatient, ClosePatient
    QString rowLinkText;   // LMDLabel7
    QString listHeader;    // LMDLabel12
    bool scrollVisible = false;
    int scrollMax = 0;     // range 0 .. scrollMax while visible
    int scrollPosition = 0;
    std::array<TileView, 4> tiles;
};

// Ladepatient: with a patient (state.CurrentPatient > 0), opens dm.Patienten
// on that patient's row (no row when the filter excludes the patient) and
// fills the view from it and from state.MessHeaders (which it does not
// rebuild). Without a patient it returns the empty view and leaves the
// database alone.
PatientView Ladepatient(TDM1& dm, const AcquisitionState& state, bool filterOn);

// "%s %s" of VORNAME and NAME of the current row of dm.Patienten; empty
// names when the dataset is closed or holds no row.
QString CurrentPatientName(TDM1& dm);

}  // namespace t6
