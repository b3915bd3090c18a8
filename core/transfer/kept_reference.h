#pragma once
// The databases that a restore and an exchange read compare a file from
// outside with (foreign_check.h) are made by this engine from the schema.
// Making them (a database created with the engine's flush after every
// page, and for a restore one backed up and restored once more) took
// seconds of the disk beside the restore of the archive itself, and each
// run made the same files again. A copy of each is therefore kept in a
// folder private to the user (mode 0700, never a link) and put in place of
// making it, but only while it is exactly what was made:
// - its key names the engine (the version it gives itself), the login's
//   user (the owner of what it creates), the reference's name, how it is
//   made and the schema script it is made from; a copy of another key is
//   made anew;
// - a digest of its bytes is kept beside it and checked against every
//   byte read before the copy is used;
// - each kept file is a regular file of the user, not readable by others,
//   opened without following a link: anything else is made anew.
// The kept copy itself is never attached: what a run attaches is a copy of
// it in the run's work folder, so no run changes what the next one uses,
// and nothing of an archive ever reaches the kept folder. Keeping is only a
// shortcut: a copy that cannot be kept or read leaves the run to make its
// reference as it did before.
#include <QString>

#include <functional>

#include "core/data/folders.h"
#include "platform/firebird/database.h"

namespace t6 {

// The folder of the kept references, beside the other folders of the
// program's data: "Kessmar/Tremora/Referenzen/" below the data root. It
// outlives the program's start (the temporary folder is emptied at every
// start), so that a reference is made once for each engine and schema.
QString KeptReferenceFolder(const DataFolders& folders);

class KeptReferences {
public:
    // `folder`: where copies are kept; empty: nothing is kept and every
    // reference is made.
    explicit KeptReferences(QString folder);

    // Puts the reference `at` (a local database file that does not exist,
    // in a run's work folder) in place, made from `schemaScript` the way
    // `how` says: a copy of the kept one when it holds, else `make` makes
    // the file at `at` (and leaves it closed), and a copy of it is kept for
    // the next run. True when the kept copy was used. What `make` throws
    // passes through.
    bool Place(const fb::ConnectionParams& at, const QString& how, const QString& schemaScript,
        const std::function<void()>& make);

private:
    QString folder_;
    QString engine_; // the engine's version, read at the first Place
};

} // namespace t6
