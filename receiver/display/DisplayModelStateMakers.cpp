#include "DecoderState.h"
#include "DisplayModel.h"
#include "FloorControlState.h"
#include "InputState.h"
#include "ResolutionState.h"
#include "TabletState.h"

namespace Receiver {

IDisplayModelComponent* DisplayModel::makeFloorControlState(IDisplaySession&, IDisplayModel* model)
{
    return new FloorControlState(model);
}

IDisplayModelComponent* DisplayModel::makeDecoderState(IDisplaySession& session, IDisplayModel* model)
{
    return new DecoderState(model, session);
}

IDisplayModelComponent* DisplayModel::makeResolutionState(IDisplaySession&, IDisplayModel* model)
{
    return new ResolutionState(model);
}

IDisplayModelComponent* DisplayModel::makeInputState(IDisplaySession&, IDisplayModel* model)
{
    return new InputState(model);
}

IDisplayModelComponent* DisplayModel::makeTabletState(IDisplaySession& session, IDisplayModel* model)
{
    return new TabletState(session, model);
}

} // namespace Receiver
