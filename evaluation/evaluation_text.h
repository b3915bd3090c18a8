#pragma once
// German texts of the evaluation and its result page, through the
// translation layer (context "TAuswert_Form").
#include <QCoreApplication>
#include <QString>

namespace t6 {

inline QString EvalText(const char* german)
{
    return QCoreApplication::translate("TAuswert_Form", german);
}

} // namespace t6
