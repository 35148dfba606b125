#pragma once

#include "IDisplayModel.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Receiver {

class IDisplaySession;

// The container of one session's components. The map and the install order are written only
// while the model is built, so lookups from several threads need no lock. Components are released
// in the reverse of their install order.
class DisplayModel : public IDisplayModel {
public:
    // Makes one component (the model takes it); may throw.
    using ComponentMaker = std::function<IDisplayModelComponent*(IDisplaySession&, IDisplayModel*)>;

    // Builds and installs the components in the order given (the session passes render, floor
    // control, decoder, resolution, input, tablet), each fully made and installed before the next.
    // A maker that throws releases the ones installed so far and the exception passes on.
    DisplayModel(IDisplaySession& session, const std::vector<ComponentMaker>& makers);
    ~DisplayModel() override;
    DisplayModel(const DisplayModel&) = delete;
    DisplayModel& operator=(const DisplayModel&) = delete;

    int getComponentCount() override;
    DisplayView* getView() override;
    IDisplayModelComponent* getInternalComponent(int id) override;
    void onConnect() override;
    void onDisconnect() override;
    void initialize(DisplayView* view) override;

    // Stores the component under its id (an earlier one of that id is released).
    void installComponent(IDisplayModelComponent* component);

    // The makers of the program's own components, in install order.
    static std::vector<ComponentMaker> componentMakers();
    // Makers of the floor control, decoder, resolution, input and tablet states, for the makers
    // list (library receiverDisplayStates, DisplayModelStateMakers.cpp).
    static IDisplayModelComponent* makeFloorControlState(IDisplaySession& session, IDisplayModel* model);
    static IDisplayModelComponent* makeDecoderState(IDisplaySession& session, IDisplayModel* model);
    static IDisplayModelComponent* makeResolutionState(IDisplaySession& session, IDisplayModel* model);
    static IDisplayModelComponent* makeInputState(IDisplaySession& session, IDisplayModel* model);
    static IDisplayModelComponent* makeTabletState(IDisplaySession& session, IDisplayModel* model);

private:
    enum State { NotInitialized = 0, Initialized = 1, Connected = 2 };

    void releaseComponents();
    template <typename Call> void forEachComponent(Call call);

    DisplayView* m_view = nullptr;
    std::map<int, std::shared_ptr<IDisplayModelComponent>> m_components;
    std::vector<int> m_installOrder;
    int m_state = NotInitialized;
};

} // namespace Receiver
