#pragma once
// The maker's device libraries, loaded at run time through the C interface
// of tremora_device_library.h and adapted to the Kabrix and Sendrix
// interfaces. Each library has a handle of its own. Its version mark is read
// from its file before it is loaded; every operation is looked up by its
// name once it is loaded (its constructors have run by then), so a library
// that lacks one is refused before any of its operations is called.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/devices/kabrix.h"
#include "platform/devices/sample_block.h"
#include "platform/devices/sendrix.h"

namespace t6 {

// The result of loading one library: the adapter, or a German message that
// names the file and what is wrong with it.
struct LoadedKabrix {
    std::unique_ptr<Kabrix> kabrix;
    QString error;
};
struct LoadedSendrix {
    std::unique_ptr<Sendrix> sendrix;
    QString error;
};

struct LibraryOptions {
    // The program offers a finished trial for saving (the main program);
    // the boxes about a library's faults say so.
    bool savesTrials = true;
};

// Every call into a loaded library is timed, and what GetValues hands over
// is held to what the devices can have sampled (library_watch.h); faults are
// said once per trial.
LoadedKabrix LoadKabrixLibrary(const QString& file, const LibraryOptions& options = {});
LoadedSendrix LoadSendrixLibrary(const QString& file, const LibraryOptions& options = {});

// The operation names each library must export, in the order they are
// looked up.
const QStringList& KabrixOperationNames();
const QStringList& SendrixOperationNames();

}  // namespace t6
