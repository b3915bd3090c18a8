#pragma once
// The start of a workstation whose restore marker names a database that is
// shut down (by its administrator, or by a server that kept it shut down
// while it replaced it), once for each answer a user could give.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

#include "core/transfer/half_restore.h"
#include "test_support.h"

namespace t6test {

// Starts with "Ja", with "Nein" and with the box closed, the marker put
// back from `markerBytes` where a start before removed it: each finds the
// marked database shut down, goes no further and says so in one error box,
// never as an incomplete restore. `check` looks at that box's text and at
// what the start left. A fatal failure ends the starts (the caller wraps
// the call in ASSERT_NO_FATAL_FAILURE).
template <typename Check>
void StartsOnAMarkedShutDownDatabase(const t6::DataFolders& folders, const t6::fb::ConnectionParams& connection,
    const QString& marker, const QByteArray& markerBytes, Check check)
{
    for (const std::optional<t6::MessageAnswer> answer : { std::optional(t6::MessageAnswer::Yes),
             std::optional(t6::MessageAnswer::No), std::optional<t6::MessageAnswer>() }) {
        SCOPED_TRACE(answer ? int(*answer) : -1);
        MessageRecorder said;
        if (answer)
            said.queueAnswer(*answer);
        if (!QFileInfo::exists(marker)) {
            QFile f(marker);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(markerBytes);
        }
        EXPECT_EQ(t6::FindHalfRestore(folders, connection), t6::HalfRestore::MarkedShutDown);
        EXPECT_FALSE(t6::RecoverFromHalfRestore(folders, connection));
        ASSERT_EQ(said.messages.size(), 1u);
        const QString text = said.messages[0].text;
        EXPECT_EQ(said.messages[0].kind, t6::MessageKind::Error);
        EXPECT_FALSE(text.contains("nicht vollständig")) << text.toStdString();
        check(text);
    }
}

}  // namespace t6test
