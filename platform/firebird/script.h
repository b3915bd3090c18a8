#pragma once
// Runs SQL scripts as the schema files are written: statements end with the
// current terminator (";" at first), "SET TERM x ;" switches it for trigger
// and procedure bodies, and "COMMIT" / "COMMIT WORK" inside the script
// commits what came before it.
#include <QString>

#include <vector>

namespace t6::fb {

class Database;

struct ScriptStatement {
    enum class Kind { Sql, Commit, Rollback };
    Kind kind = Kind::Sql;
    QString text; // without the terminator
    int line = 0; // 1-based line where the statement starts
};

// Splits a script into its statements. Throws DatabaseError naming the line
// when the script is malformed (an open string, comment or statement at its
// end, an empty terminator).
std::vector<ScriptStatement> SplitScript(const QString& script);

// True when SplitScript accepts the script; error receives the reason.
bool ValidateScript(const QString& script, QString* error = nullptr);

// Validates the whole script, then runs its statements in the database's
// transaction. A failing statement throws DatabaseError naming its line;
// what the script committed before stays committed, the rest is left in the
// open transaction for the caller to roll back.
void RunScript(Database& db, const QString& script);

} // namespace t6::fb
