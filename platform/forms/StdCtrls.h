#pragma once

#include "platform/forms/Forms.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cadrelo {

// The standard components: labels, edit fields, buttons, memos and check boxes. Each is the Qt
// widget of its kind, placed on a form's client area under its component name.

// What every component on a form has: a name, a place, a font and its colour, a place in the tab
// order, and whether it shows and takes input.
template <class TWidget> class TControl : public TWidget {
public:
    TControl(TForm* owner, const QString& name) : TWidget(owner->ClientArea()) {
        this->setObjectName(name);
    }
    void SetBounds(int left, int top, int width, int height) {
        this->setGeometry(left, top, width, height);
    }
    void SetFont(const TFont& font) { this->setFont(DesignFont(font)); }
    void SetFontColor(TColor color) { cadrelo::SetFontColor(this, color); }
    void SetTabOrder(int order) { cadrelo::SetTabOrder(this, order); }
    void SetVisible(bool visible) { this->setVisible(visible); }
    bool Visible() const { return this->isVisible(); }
    // A disabled control is drawn greyed and takes no clicks, keys or focus.
    void SetEnabled(bool enabled) { this->setEnabled(enabled); }
    bool Enabled() const { return this->isEnabled(); }
};

// A caption; it sizes itself to its text. The text sits at the top left on the font's own baseline,
// also where a character comes from a fallback font, and the height is the font's ascent and
// descent, each rounded up.
class TLabel : public TControl<QLabel> {
public:
    TLabel(TForm* owner, const QString& name);
    void SetBounds(int left, int top, int width, int height);
    void SetCaption(const QString& caption);
    QString Caption() const { return text(); }
    // Links the label to the field it names: focus goes there by the label, and the field is
    // announced by the label's caption, without its closing colon.
    void SetFocusControl(QWidget* control);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A one-line text field.
class TEdit : public TControl<QLineEdit> {
public:
    TEdit(TForm* owner, const QString& name);
    QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    // The most characters the user can type; 0 for no limit.
    void SetMaxLength(int length);
    // Shows `c` in place of each character; a null character shows the text.
    void SetPasswordChar(QChar c);
};

class TButton : public TControl<QPushButton> {
public:
    TButton(TForm* owner, const QString& name);
    void SetCaption(const QString& caption) { setText(caption); }
    QString Caption() const { return text(); }
    TNotifyEvent OnClick;
};

class TCheckBox : public TControl<QCheckBox> {
public:
    TCheckBox(TForm* owner, const QString& name) : TControl(owner, name) {}
    void SetCaption(const QString& caption) { setText(caption); }
    QString Caption() const { return text(); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
};

// A bar that fills from Min to Max as Position grows.
class TProgressBar : public TControl<QProgressBar> {
public:
    TProgressBar(TForm* owner, const QString& name);
    void SetMax(int max) { setMaximum(max); }
    void SetPosition(int position) { setValue(position); }
    int Position() const { return value(); }
};

// A multi-line text field of bytes: each byte shows as the character of that code (Latin-1), and
// a typed character beyond Latin-1 is kept as "?". CR LF, an LF or CR alone, and an LF followed by
// CR LF each show as one line break, and the text reads back byte for byte as it was added.
// Adding costs the same however long the text has grown; a large addition is shown a slice at a
// time between the window's other events, repainted a few times a second.
class TMemo : public TControl<QPlainTextEdit> {
public:
    TMemo(TForm* owner, const QString& name);
    // The text's bytes: what was added, with the user's typing in its place.
    const std::string& TextBytes() const { return FBytes; }
    QString Text() const { return QString::fromLatin1(FBytes.data(), qsizetype(FBytes.size())); }
    void SetText(const std::string& bytes);
    void Clear();
    // Appends `bytes` with nothing between.
    void AppendText(const std::string& bytes);
    // Adds `line` as a line of its own: followed by CR LF when the text is empty or ends with a
    // line break, else after a CR LF that ends the unfinished last line.
    void AddLine(const std::string& line);
    // True while part of the text is still to be shown.
    bool Showing() const { return FShown < FBytes.size(); }
    void SetWordWrap(bool wrap);
    void SetScrollBars(bool shown);

private:
    void ShowSlice(std::size_t bytes);
    void ShowRest();
    void TextEdited(int position, int removed, int added);

    std::string FBytes;
    std::vector<std::uint8_t> FBreaks; // the kind of each line break in FBytes, in order
    std::size_t FShown = 0;            // FBytes[0, FShown) is in the widget
    std::size_t FShownBreaks = 0;
    bool FUpdating = false; // the widget's text is changed by this class, not typed
    bool FPumping = false;  // a slice is queued
    QElapsedTimer FLastPaint;
};

} // namespace cadrelo
