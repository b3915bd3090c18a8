#pragma once
// Grade words shown beside a score (0..1000).
#include <QString>

#include <array>

namespace t6 {

// Source texts of the six grade words, best first (translated at run time).
extern const std::array<const char*, 6> kGradeWords;
constexpr int kNoScoreGrade = 5;  // "ungenügend" stands for a missing score

// Index into kGradeWords: Trunc((999 - min(score, 999)) / 200). A score of 800
// and more reads "sehr gut", below 200 "mangelhaft"; a negative score (-1
// marks an empty trial) means no score and selects the sixth word.
int GradeIndex(int score);

// The grade word at an index 0..5 (held to that range), translated.
QString GradeWord(int index);
// The grade word of a score, or of no score.
inline QString GradeWordForScore(int score) { return GradeWord(GradeIndex(score)); }
inline QString GradeWordNoScore() { return GradeWord(kNoScoreGrade); }

}  // namespace t6
