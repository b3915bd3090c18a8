#pragma once
// The embedded engine of this process as a whole: who may shut it down, and
// shutting it down at the end of the program, and whether it would load
// code modules that a database names.
#include <QStringList>

namespace t6::fb {

// The engine's client library catches SIGINT and SIGTERM by itself and then
// shuts the engine down from a thread of its own, while the program may still
// be inside a database call or about to close its connection: the two then
// wait for each other and the process spins without end. After this call the
// engine refuses a shutdown that a signal started and calls onSignal instead
// (from the engine's thread: it may only do what is safe there, such as
// writing a byte to a pipe), so that the program ends itself in order. The
// first call counts; later calls do nothing.
void KeepEngineFromSignals(void (*onSignal)());

// Shuts the engine of this process down, waiting at most timeoutMs: its
// threads end and it releases its lock files. Call it last, once every
// connection is closed; no database can be used in this process afterwards.
// Stuck: the engine did not end within the bound, or it holds work for a
// thread it could not start, which it would wait for without end (its
// library shuts it down once more when the process exits, and would hang
// there): the process must then end without the exit handlers (_exit).
enum class EngineShutdown { Done, Failed, Stuck };
EngineShutdown ShutdownEngine(int timeoutMs);

// What of the effective configuration of this process's engine (its
// firebird.conf, the database's entry of databases.conf, and the folders
// of external engines that plugins.conf can name) lets it load a code
// module that a database names: external functions (UDF) allowed by
// UdfAccess, or a UDR folder that holds a file. The folders are those of
// every "path" entry of every plugin's configuration (a "Config" section,
// a "ConfigFile", the file named after the module, the .conf files of the
// plugins folder), read by the engine's own parser with the files that
// they include. Where it cannot tell (a file the parser refuses, a folder
// that cannot be listed, a relative or empty path) it says so too. One
// German line each; empty when the engine loads no such module.
// `database` is the file whose own configuration entry counts as well.
QStringList ModuleLoadingAllowed(const QString& database);

} // namespace t6::fb
