#pragma once
// The settings the balance test shares with the main program: read at start
// from the same registry key, written back at exit (only the values the
// test writes; the store merges value by value, so the other program's
// values stay as they are).
#include "core/records/acquisition_state.h"
#include "platform/registry/registry_store.h"

namespace t6::balance {

// Fills ProgramSettings (its subset), SampleRateHz[0] and CustomerHeaderData.
// "smoothing" 1..10 times rate div 50, held to the 80 places of the history.
void ReadBalanceSettings(RegistryStore& store, AcquisitionState& st);
// The values read at start (or their defaults) written back, then the store
// flushed; false when the flush failed.
bool WriteBalanceSettings(RegistryStore& store, const AcquisitionState& st);

} // namespace t6::balance
