#pragma once
// The windows that the main window's actions show, registered by kind (the
// window's class name, e.g. "TForm5", "TForm12", "TBack_Rest") by whoever
// builds them. An action whose window is not registered stays disabled, so
// the menu offers only what exists.
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace t6 {

// A window as an action needs it.
class ActionWindow {
public:
    virtual ~ActionWindow() = default;
    // Shows the window modally and returns its modal result.
    virtual int ShowModal() = 0;
    // Measurement windows: the window's Patientname label takes this text.
    virtual void SetPatientLabel(const QString& text) {}
    // Measurement windows: the check box LMDCheckBox1 ("geladene Messung
    // einblenden") is unchecked and disabled.
    virtual void DisableOverlayBox() {}
    // The window's Tag (the evaluation window: 0 = it asks for the
    // measurement itself).
    virtual void SetTag(int tag) {}
};

// A window reached through a function (e.g. a window owned by another
// window set): ShowModal calls it.
class FunctionWindow : public ActionWindow {
public:
    explicit FunctionWindow(std::function<int()> show) : show_(std::move(show)) {}
    int ShowModal() override { return show_ ? show_() : 0; }

private:
    std::function<int()> show_;
};

class WindowRegistry {
public:
    // Registers (or replaces) the window of a kind; the window must outlive
    // its registration. nullptr removes it.
    void Register(const QString& kind, ActionWindow* window);
    // Registers a function that shows the window; the registry keeps it.
    void RegisterFunction(const QString& kind, std::function<int()> show);
    void Unregister(const QString& kind) { Register(kind, nullptr); }

    ActionWindow* Find(const QString& kind) const;
    bool Has(const QString& kind) const { return Find(kind) != nullptr; }

    // Called after every change (MainActions recomputes its enabled states).
    std::function<void()> changed;

private:
    std::map<QString, ActionWindow*> windows_;
    std::map<QString, std::unique_ptr<ActionWindow>> owned_;
};

}  // namespace t6
