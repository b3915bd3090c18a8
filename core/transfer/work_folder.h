#pragma once
// The work files of one backup, restore, export or import run live in a
// folder of their own, "<base>/.tremora-work-XXXXXX" (six random letters or
// digits, mode 0700), with a marker file written inside it as it is
// created. No user gives such a name, and a run never meets the files of an
// earlier one: what a killed run left never blocks the next run.
//
// The removal of leftovers removes a folder only when it holds the marker
// (or is empty). A file that a run writes outside its folder (the archive
// the user named) is written inside a second work folder beside it and
// renamed into place when complete; the run records that folder in its
// marker, and the removal takes it only when it is a work folder with a
// genuine marker itself. No file outside work folders is ever removed,
// whatever a marker names: a marker is a file that anybody who can write
// the folder may have written.
#include <QString>
#include <QStringList>

#include <functional>

namespace t6 {

class WorkFolder {
public:
    // Creates the folder below `base` (which must exist). Throws RunError
    // with `what` and the reason; `forFile`: the folder is made for writing
    // that file (see WriteBeside), and a failure is said as that file's.
    WorkFolder(const QString& base, const QString& what, const QString& forFile = {});
    ~WorkFolder(); // removes the folder with everything inside
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const QString& path() const { return path_; } // ends with '/'
    QString file(const QString& name) const { return path_ + name; }

    // Writes `target` (a file outside the work folders, such as the archive
    // the user named): `write` writes the file it is given, inside a work
    // folder beside `target` that this run records in its marker; that file
    // is renamed over `target` once `write` returns. A failure leaves an
    // existing `target` as it was. Throws RunError; what `write` throws
    // passes through.
    void WriteBeside(const QString& target, const std::function<void(const QString& file)>& write);
    // The same for a file that must never replace another: it takes the
    // first name of names(1), names(2), ... (all in one folder) that is
    // free when it is put in place, which is returned.
    QString WriteBesideAsNew(
        const std::function<QString(int n)>& names, const std::function<void(const QString& file)>& write);

private:
    QString WriteBesideThen(const QString& target, const std::function<void(const QString& file)>& write,
        const std::function<QString(const QString& file)>& place);

    QString path_;
    QString what_;
};

// The name pattern of work folders (for tests and the removal).
inline constexpr char kWorkFolderPrefix[] = ".tremora-work-";
// The marker file inside each work folder, and its first line.
inline constexpr char kWorkMarker[] = ".tremora-work";
inline constexpr char kWorkMarkerHeader[] = "Tremora 6 work folder";

// `text` with every path of a file in a work folder replaced by
// "(Arbeitsdatei)": the user never chose those files, and a text for the
// user names them by no path. `bases` are the folders the work folders lie
// in (so that a base with blanks in its name is found whole); a work file
// in any other folder is found up to the last blank before it.
QString HideWorkFiles(QString text, const QStringList& bases = {});

// Removes the work folders in `base` that runs killed part-way left (only
// real folders of this user that hold a genuine marker, or that are empty
// and older than a minute; links are never followed) and the work folders
// their markers recorded beside a target (only absolute, clean names of the
// form ".tremora-work-XXXXXX" that are such folders themselves). Nothing
// else that a marker names is touched. Returns how many folders were
// removed.
int RemoveLeftoverWorkFolders(const QString& base);

} // namespace t6
