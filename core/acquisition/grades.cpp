/*
 * Turns a score into an index into six grade words and returns the word translated at run time; a
 * negative score selects the last word.
 */
#include "core/acquisition/grades.h"

#include <QCoreApplication>

namespace t6 {

const std::array<const char*, 6> kGradeWords{
    QT_TRANSLATE_NOOP("Grades", "sehr gut"),    QT_TRANSLATE_NOOP("Grades", "gut"),
    QT_TRANSLATE_NOOP("Grades", "befriedigend"), QT_TRANSLATE_NOOP("Grades", "ausreichend"),
    QT_TRANSLATE_NOOP("Grades", "mangelhaft"),  QT_TRANSLATE_NOOP("Grades", "ungenügend"),
};

int GradeIndex(int score)
{
    if (score < 0)
        return kNoScoreGrade;
    const int capped = score < 999 ? score : 999;
    // For example, 850 gives (999 - 850) / 200 = 0, and 150 gives 849 / 200 = 4.
    return (999 - capped) / 200;  // 0..4 for scores 0..1000 and above
}

QString GradeWord(int index)
{
    if (index < 0)
        index = 0;
    if (index > kNoScoreGrade)
        index = kNoScoreGrade;
    return QCoreApplication::translate("Grades", kGradeWords[static_cast<std::size_t>(index)]);
}

}  // namespace t6
