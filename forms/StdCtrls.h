#pragma once

#include "forms/Forms.h"

#include <memory>
#include <optional>
#include <string>

namespace cadrelo {

// The standard components: labels, edit fields, buttons, memos, check boxes and a progress bar,
// each the window system's own control of its kind, placed on a form's client area under its
// component name.

// What every component on a form has: a name, a place, a font and its colour, a place in the tab
// order, and whether it shows and takes input.
class TControl : public TComponent {
public:
    ~TControl() override;

    void SetName(const std::string& name) override;
    void SetBounds(int left, int top, int width, int height);
    void SetFont(const TFont& font);
    void SetFontColor(TColor color);
    // The place among its siblings that have one, from 0.
    void SetTabOrder(int order);
    void SetVisible(bool visible);
    bool Visible() const;
    // A disabled control is drawn greyed and takes no clicks, keys or focus.
    void SetEnabled(bool enabled);
    bool Enabled() const;
    // Gives the control the keyboard focus; while its window is not the active one, the focus goes
    // there when the window becomes active again.
    void SetFocus();

    TControlPeer& Peer() const { return *FPeer; }

protected:
    TControl(TForm* owner, const std::string& name, std::unique_ptr<TControlPeer> peer);

private:
    std::unique_ptr<TControlPeer> FPeer;
};

// A caption; it sizes itself to its text. The text sits at the top left on the font's own baseline,
// and the height is the font's ascent and descent, each rounded up.
class TLabel : public TControl {
public:
    TLabel(TForm* owner, const std::string& name);
    // The place; the size is the text's.
    void SetBounds(int left, int top, int width, int height);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // Links the label to the field it names: focus goes there by the label, and the field is
    // announced by the label's caption, without its closing colon.
    void SetFocusControl(TControl* control);
};

// A one-line text field.
class TEdit : public TControl {
public:
    TEdit(TForm* owner, const std::string& name);
    // The text in the encoding of file names inside the program: UTF-8.
    std::string Text() const;
    void SetText(const std::string& text);
    // The text one byte a character: each character's Latin-1 code; empty when a character has
    // none.
    std::optional<std::string> CharCodes() const;
    // Sets the text to the characters of these Latin-1 codes.
    void SetCharCodes(const std::string& codes);
    void SetReadOnly(bool readOnly);
    // The most characters the user can type; 0 for no limit.
    void SetMaxLength(int length);
    // Shows `c` in place of each character; a null character shows the text.
    void SetPasswordChar(char c);
};

class TButton : public TControl {
public:
    TButton(TForm* owner, const std::string& name);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // Clicks the button as the user would.
    void Click();
    TNotifyEvent OnClick;
};

class TCheckBox : public TControl {
public:
    TCheckBox(TForm* owner, const std::string& name);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    bool Checked() const;
    void SetChecked(bool checked);
};

// A bar that fills from 0 to Max as Position grows.
class TProgressBar : public TControl {
public:
    TProgressBar(TForm* owner, const std::string& name);
    void SetMax(int max);
    void SetPosition(int position);
    int Position() const;
};

// A multi-line text field of bytes: a line that is valid UTF-8 (a file's name in any alphabet)
// shows as UTF-8, any other line each byte as the character of that code in the single-byte
// character set; typed characters take their line's encoding (on Windows, the code page's), one
// without a code there is kept as "?". CR LF, an LF or CR alone, and an LF followed by CR LF each
// show as one line break, and the text reads back byte for byte as it was added. Adding costs the
// same however long the text has grown; a large addition may be shown a slice at a time between the
// window's other events.
class TMemo : public TControl {
public:
    TMemo(TForm* owner, const std::string& name);
    // The text's bytes: what was added, with the user's typing in its place.
    const std::string& TextBytes() const;
    void SetText(const std::string& bytes);
    void Clear();
    // Appends `bytes` with nothing between.
    void AppendText(const std::string& bytes);
    // Adds `line` as a line of its own: followed by CR LF when the text is empty or ends with a
    // line break, else after a CR LF that ends the unfinished last line.
    void AddLine(const std::string& line);
    // True while part of the text is still to be shown.
    bool Showing() const;
    void SetWordWrap(bool wrap);
    void SetScrollBars(bool shown);
};

} // namespace cadrelo
