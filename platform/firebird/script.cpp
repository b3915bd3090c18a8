/*
 * Splits SQL script text into statements by a terminator that can change, skipping comments and
 * keeping quoted text whole, and runs them on a Database. SplitScript scans character by character
 * and hands each finished statement to HandleClientCommand. That function consumes SET TERM,
 * COMMIT, ROLLBACK and the ignored SET commands, and everything else passes on as SQL with the
 * line where it began. ValidateScript runs the same split only to catch its error. RunScript
 * splits the whole script before it runs anything, then runs each statement and rethrows any
 * failure naming that statement's line.
 */
#include "platform/firebird/script.h"

#include "platform/firebird/database.h"

#include <QRegularExpression>

namespace t6::fb {

namespace {

DatabaseError ScriptError(int line, const QString& what)
{
    return DatabaseError(QStringLiteral("Fehler im SQL-Skript in Zeile %1: %2").arg(line).arg(what));
}

// Client commands that the engine does not know; nullopt-like result via
// the return value: true when the statement was consumed here.
bool HandleClientCommand(const QString& text, int line, QString& terminator, std::vector<ScriptStatement>& out)
{
    // The patterns see the trimmed statement without its terminator and must match it whole. They
    // are static, so each is compiled once.
    static const QRegularExpression setTerm(
        QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(
        QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(
        QStringLiteral("^ROLLBACK(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ignored(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT\\s+1|NAMES\\s+\\S+|AUTODDL(\\s+(ON|OFF))?)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dialect(
        QStringLiteral("^SET\\s+SQL\\s+DIALECT\\s+\\S+$"), QRegularExpression::CaseInsensitiveOption);

    if (const auto m = setTerm.match(text); m.hasMatch()) {
        // The new terminator applies from the next character scanned: after "SET TERM ^ ;"
        // statements end at "^".
        terminator = m.captured(1);
        return true;
    }
    if (commit.match(text).hasMatch()) {
        out.push_back({ ScriptStatement::Kind::Commit, text, line });
        return true;
    }
    if (rollback.match(text).hasMatch()) {
        out.push_back({ ScriptStatement::Kind::Rollback, text, line });
        return true;
    }
    if (ignored.match(text).hasMatch())
        return true;
    // Dialect 1 was already consumed by `ignored`, so only another dialect reaches this test and
    // fails.
    if (dialect.match(text).hasMatch())
        throw ScriptError(line, QStringLiteral("Nur SQL-Dialekt 1 wird unterstützt."));
    return false;
}

} // namespace

std::vector<ScriptStatement> SplitScript(const QString& script)
{
    std::vector<ScriptStatement> out;
    QString terminator = QStringLiteral(";");
    QString current;
    int line = 1;
    // A value of 0 means no statement has begun yet. It is set by the first non-space character or
    // quote.
    int startLine = 0;
    const int n = script.size();
    int i = 0;

    // An empty statement, such as the one between ";;", is dropped.
    auto finish = [&]() {
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        if (!HandleClientCommand(text, startLine, terminator, out))
            out.push_back({ ScriptStatement::Kind::Sql, text, startLine });
        startLine = 0;
    };

    while (i < n) {
        const QChar c = script[i];
        // A line comment is skipped up to its newline, which the loop then counts as usual.
        if (script.mid(i, 2) == QLatin1String("--")) {
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (script.mid(i, 2) == QLatin1String("/*")) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                throw ScriptError(line, QStringLiteral("Kommentar ohne Ende."));
            // The newlines inside a block comment are counted, and the comment stands as one
            // space, so it still separates the words around it.
            line += script.mid(i, end + 2 - i).count(QLatin1Char('\n'));
            current += QLatin1Char(' ');
            i = end + 2;
            continue;
        }
        // Quoted text is copied whole, doubled quotes included. A terminator inside a string or a
        // quoted name therefore cannot end the statement.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            if (startLine == 0)
                startLine = line;
            const int begin = i++;
            for (;;) {
                if (i >= n)
                    throw ScriptError(line, QStringLiteral("Zeichenkette ohne Ende."));
                if (script[i] == c) {
                    if (i + 1 < n && script[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (script[i] == QLatin1Char('\n'))
                    ++line;
                ++i;
            }
            current += script.mid(begin, i - begin);
            continue;
        }
        // This test comes after comments and quotes, so with the terminator "^" the text 'a^b'
        // stays one string.
        if (script.mid(i, terminator.size()) == terminator) {
            finish();
            i += terminator.size();
            continue;
        }
        if (c == QLatin1Char('\n'))
            ++line;
        if (startLine == 0 && !c.isSpace())
            startLine = line;
        current += c;
        ++i;
    }
    // Text left after the last terminator is an unfinished statement: "SELECT 1" without ";"
    // fails, naming the line where it began.
    if (!current.trimmed().isEmpty())
        throw ScriptError(startLine, QStringLiteral("Anweisung ohne Abschluss \"%1\".").arg(terminator));
    return out;
}

bool ValidateScript(const QString& script, QString* error)
{
    try {
        SplitScript(script);
        return true;
    } catch (const DatabaseError& e) {
        // Any DatabaseError from the split becomes false, with its text passed out when asked for.
        if (error)
            *error = e.text();
        return false;
    }
}

void RunScript(Database& db, const QString& script)
{
    // The whole script is split first, so a malformed script fails before any statement reaches
    // the database.
    const std::vector<ScriptStatement> statements = SplitScript(script);
    for (const ScriptStatement& s : statements) {
        try {
            switch (s.kind) {
            case ScriptStatement::Kind::Commit:
                db.commit();
                break;
            case ScriptStatement::Kind::Rollback:
                db.rollback();
                break;
            case ScriptStatement::Kind::Sql:
                db.execute(s.text);
                break;
            }
        } catch (const DatabaseError& e) {
            // The database's message is wrapped with the line where the statement began.
            throw ScriptError(s.line, e.text());
        }
    }
}

} // namespace t6::fb
