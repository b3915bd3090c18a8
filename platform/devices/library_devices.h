#pragma once
// The maker's device libraries, loaded at run time through the C interface
// of tremora_device_library.h and adapted to the Kabrix and Sendrix
// interfaces. Each library has a handle of its own; every operation is
// looked up by its name when the library is loaded, so a library that lacks
// one is refused before any call.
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

LoadedKabrix LoadKabrixLibrary(const QString& file);
// The radio modules sample at the programs' rate setting (index into
// SampleRateTable), which their options do not carry.
LoadedSendrix LoadSendrixLibrary(const QString& file, int sampleRateIndex = kDefaultSampleRateIndex);

// The operation names each library must export, in the order they are
// looked up.
const QStringList& KabrixOperationNames();
const QStringList& SendrixOperationNames();

}  // namespace t6
