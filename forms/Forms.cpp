/*
 * Holds the part of the application object that is the same on every window system, and a few
 * shared helpers. Constructing a TApplication makes it the current one and remembers the one
 * before. AddForm takes ownership of the forms, and Run shows the first one added and stays in the
 * event loop until that ends.
 */
#include "forms/Forms.h"
#include "forms/WindowSystem.h"
#include "platform/Exception.h"

#include <algorithm>

namespace cadrelo {

TApplication* Application = nullptr;

const std::vector<TFontStandIns>& FontStandIns() {
    // The designs name Windows fonts. Where one is missing, metric twins come first, so that texts
    // keep their designed widths.
    static const std::vector<TFontStandIns> table = {
        {"MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial"}},
        {"Times New Roman", {"Liberation Serif", "Tinos"}},
    };
    return table;
}

TBounds FitOnScreen(const TBounds& bounds, const TBounds& area) {
    const auto fit = [](int start, int length, int areaStart, int areaLength) {
        // On an area from 0 to 1000, a window 300 wide at 900 moves to 700; one 1200 wide gets
        // min(900, -200), which max lifts back to 0.
        return std::max(areaStart, std::min(start, areaStart + areaLength - length));
    };
    return {fit(bounds.Left, bounds.Width, area.Left, area.Width),
            fit(bounds.Top, bounds.Height, area.Top, area.Height), bounds.Width, bounds.Height};
}

TApplication::TApplication() : FPrevious(Application), FPeer(NewApplicationPeer()) {
    Application = this;
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    if (!FMainForm)
        FMainForm = form.get();
    FForms.push_back(std::move(form));
}

void TApplication::Run() {
    if (!FMainForm)
        return;
    FMainForm->Show();
    FRunning = true;
    RunEventLoop();
    FRunning = false;
}

std::string ExceptionText(const Exception& e) {
    std::string text = e.Message();
    // "Not found" gains a full stop; "Sure!" doesn't, since "!" has a lower code. The unsigned
    // cast makes bytes above 127 count as higher.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

} // namespace cadrelo
