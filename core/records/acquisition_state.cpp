#include "acquisition_state.h"

namespace t6 {

AcquisitionState& State()
{
    static AcquisitionState state;
    return state;
}

}  // namespace t6
