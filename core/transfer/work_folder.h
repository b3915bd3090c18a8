#pragma once
// The work files of one backup, restore, export or import run live in a
// folder of their own, "<base>/.tremora-work-XXXXXX" (six random letters or
// digits, mode 0700), with a marker file written inside it as it is
// created. No user gives such a name, and a run never meets the files of an
// earlier one: what a killed run left never blocks the next run.
//
// The removal of leftovers removes a folder only when it holds the marker
// (or is empty), and besides it only the files that a run recorded in its
// marker as it created them (the temporary archive beside the archive the
// user named), and only when their names have that form. A folder or file
// that merely looks like a leftover is never touched.
#include <QString>
#include <QStringList>

namespace t6 {

class WorkFolder {
public:
    // Creates the folder below `base` (which must exist). Throws RunError
    // with `what` and the reason.
    WorkFolder(const QString& base, const QString& what);
    ~WorkFolder(); // removes the folder with everything inside
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const QString& path() const { return path_; } // ends with '/'
    QString file(const QString& name) const { return path_ + name; }

    // Records a file outside the folder that this run is about to create,
    // written to disk before it returns. Throws RunError.
    void Record(const QString& outsideFile);

private:
    QString path_;
    QString what_;
};

// The name pattern of work folders (for tests and the removal).
inline constexpr char kWorkFolderPrefix[] = ".tremora-work-";
// The marker file inside each work folder, and its first line.
inline constexpr char kWorkMarker[] = ".tremora-work";
inline constexpr char kWorkMarkerHeader[] = "Tremora 6 work folder";

// Removes the work folders in `base` that runs killed part-way left (only
// real folders of this user that hold a genuine marker, or that are empty
// and older than a minute; links are never followed) and the files their
// markers recorded: only names of the form of a temporary archive
// (absolute, clean, ".<archive>.XXXXXX"), only regular files of this user
// with a single name, and never one of `keep` (the database and its safety
// copy). Returns how many folders and files were removed.
int RemoveLeftoverWorkFolders(const QString& base, const QStringList& keep = {});

} // namespace t6
