/*
 * Empties the shared state's data, header, curve-copy and replay streams, and hands out the
 * program's single AcquisitionState, constructed on the first State() call.
 */
#include "acquisition_state.h"

namespace t6 {

void AcquisitionState::ClearStreams()
{
    for (MemoryStream& s : DataStreams)
        s.clear();
    for (MemoryStream& s : HeaderStreams)
        s.clear();
    for (MemoryStream& s : CurveDataCopy)
        s.clear();
    for (MemoryStream& s : CurveHeaderCopy)
        s.clear();
    ReplayBuffer.clear();
}

AcquisitionState& State()
{
    static AcquisitionState state;
    return state;
}

}  // namespace t6
