#pragma once
// What each index of the picture list "Tremora.pnl" shows, as the windows use
// them. Indices not named here hold an empty 16 x 16 transparent picture.
// Sizes are those the generator draws; windows that stretch a picture do not
// depend on them.
namespace t6::pic {

inline constexpr int BoardBackground = 0;     // 240x240 board of the Dovrana two-sensor plot 1
inline constexpr int FootLeftSide = 2;        // 100x100 left foot, side picture of the cybernetics target
inline constexpr int FootRightSide = 3;       // 100x100 right foot
inline constexpr int DeleteButton = 7;        // 24x24 delete symbol (measurement tiles' delete button)
inline constexpr int CoordinationHeader = 8;  // 48x48 coordination check header picture
inline constexpr int LanguageMarker = 9;      // 16x16 marker of the current language in the menu
inline constexpr int CheckMark = 10;          // 16x16 green check mark (trial done)
inline constexpr int ReportHeader = 11;       // 445x92 built-in report header picture
inline constexpr int FolderGlyph = 13;        // 16x16 folder glyph of a folder edit
inline constexpr int TileHover = 14;          // 32x32 measurement tile picture, mouse over it
inline constexpr int OptionsIcon = 16;        // 32x32 options / settings header icon
inline constexpr int PatientIcon = 17;        // 32x32 patient icon
inline constexpr int NewPatientHover = 18;    // 24x24 "Neuen Patient anlegen", mouse over
inline constexpr int NewPatient = 19;         // 24x24 "Neuen Patient anlegen"
inline constexpr int LoadPatientHover = 20;   // 24x24 "Angelegten Patient laden", mouse over
inline constexpr int LoadPatient = 21;        // 24x24 "Angelegten Patient laden"
inline constexpr int DeletePatientHover = 22; // 24x24 "Diesen Patient löschen", mouse over
inline constexpr int DeletePatient = 23;      // 24x24 "Diesen Patient löschen"
inline constexpr int TrialRecording = 26;     // 16x16 red dot: trial recording
inline constexpr int PlatformPicture = 27;    // 240x240 therapy platform (group box picture)
inline constexpr int DovranaPicture = 28;     // 240x240 Dovrana trainer
inline constexpr int ClearInputsHover = 29;   // 24x24 "Alle Eingabefelder leeren", mouse over
inline constexpr int SeatPicture = 30;        // 240x240 seat system
inline constexpr int CirclesTemplate = 31;    // 240x240 circles template
inline constexpr int LateralTemplate = 32;    // 240x80 lateral template
inline constexpr int MeasurementRow = 33;     // 16x16 stored measurement, rows of the measurement picker
inline constexpr int TrialMarked = 34;        // 16x16 orange flag: trial ended by the sensor button
inline constexpr int TimeBand = 35;           // 400x100 X(t)/Y(t) strip band
inline constexpr int XYTemplate = 36;         // 240x240 XY target template
inline constexpr int ZoneDiagram = 37;        // 120x120 quadrant diagram
inline constexpr int Tile = 38;               // 32x32 measurement tile picture
inline constexpr int BodyFigure = 39;         // 170x340 body figure of the pain map (fits its points)
inline constexpr int ClearInputs = 40;        // 24x24 "Alle Eingabefelder leeren"
inline constexpr int GradeIcon = 41;          // 24x24 grade icon beside the score
inline constexpr int ListIcon = 44;           // 32x32 measurement list header icon
inline constexpr int TileSeparator = 46;      // 14x14 arrow between trial tiles
inline constexpr int SensorNone = 47;         // 24x24 empty sensor place
inline constexpr int SensorWired = 48;        // 24x24 wired sensor
inline constexpr int BatteryGood = 49;        // 24x24 radio sensor, battery good
inline constexpr int BatteryLow = 50;         // 24x24 radio sensor, battery low
inline constexpr int TrialPending = 52;       // 16x16 grey circle: trial pending
inline constexpr int SearchGlyph = 53;        // 16x16 magnifier
// Plot backgrounds by zoom class (the pause variant is paler).
inline constexpr int StripsMedium = 59;
inline constexpr int StripsMediumPause = 60;
inline constexpr int StripsHigh = 61;
inline constexpr int StripsHighPause = 62;
inline constexpr int StripsLow = 63;
inline constexpr int StripsLowPause = 64;
inline constexpr int TargetMedium = 65;
inline constexpr int TargetMediumPause = 66;
inline constexpr int TargetHigh = 67;
inline constexpr int TargetHighPause = 68;
inline constexpr int TargetLow = 69;
inline constexpr int TargetLowPause = 70;
inline constexpr int FootLeft = 71;           // 40x60 left foot (balance test plot)
inline constexpr int FootRight = 72;          // 40x60 right foot
inline constexpr int RightLegTile = 73;       // 64x64 right-leg trial tile
inline constexpr int LeftLegTile = 74;        // 64x64 left-leg trial tile

inline constexpr int PictureCount = 75;

}  // namespace t6::pic

namespace t6::pictogram {
// Pictograms of "Tremora.iml" (coordination page rows 1..4).
inline constexpr int Lateral = 0;        // 80x28 "Twist"
inline constexpr int Circles = 1;        // 80x80 "Hula Hoop"
inline constexpr int Concentration = 2;  // 80x80 seat XY
inline constexpr int Balance = 3;        // 112x80 standing balance (platform XY)
inline constexpr int Count = 4;
}  // namespace t6::pictogram

namespace t6::snd {
// Sounds of "Tremora.wvl.<language>", played by index.
inline constexpr int StartBeeps = 0;     // stance/step: three short beeps before a trial
inline constexpr int TrialStart = 1;
inline constexpr int TrialEnd = 2;       // also the start of a pause
inline constexpr int NextRightLeg = 3;   // pause: next trial on the right leg
inline constexpr int NextLeftLeg = 4;    // pause: next trial on the left leg
inline constexpr int RunEnd = 5;
inline constexpr int Count = 6;
}  // namespace t6::snd
