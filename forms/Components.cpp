/*
 * Implements what the component classes do without the window system: ownership, event dispatch
 * and memo lines. A component enters its owner's list when constructed and takes itself out when
 * destroyed, and DestroyComponents relies on that to empty the list. Event handlers run through
 * CallEventHandler, which keeps their exceptions from reaching its caller.
 */
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "platform/Exception.h"

#include <algorithm>
#include <exception>

namespace cadrelo {

TComponent::TComponent(TComponent* owner, const std::string& name) : FOwner(owner), FName(name) {
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (FOwner) {
        auto& siblings = FOwner->FComponents;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents() {
    // Each one leaves this list as it goes.
    while (!FComponents.empty())
        delete FComponents.back();
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* component : FComponents)
        if (component->Name() == name)
            return component;
    return nullptr;
}

void CallEventHandler(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const Exception& e) {
        // With no application object there is nowhere to show the error, and the exception ends
        // here.
        if (Application)
            Application->ShowException(e);
    } catch (const std::exception& e) {
        if (Application)
            Application->ShowException(Exception(e.what()));
    } catch (...) {
        if (Application)
            Application->ShowException(Exception(""));
    }
}

void TOpenDialog::SelectionChanged(const std::string& path) {
    FFileName = path;
    CallEventHandler(OnSelectionChange, this);
}

void TMemo::AddLine(const std::string& line) {
    const std::string& bytes = TextBytes();
    // Adding a and then b to an empty memo gives a CR LF b CR LF; after an unfinished x, adding b
    // gives x CR LF b.
    if (bytes.empty() || bytes.back() == '\r' || bytes.back() == '\n')
        AppendText(line + "\r\n");
    else
        AppendText("\r\n" + line);
}

void TMemo::SetText(const std::string& bytes) {
    Clear();
    AppendText(bytes);
}

} // namespace cadrelo
