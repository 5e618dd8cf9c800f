#pragma once

#include "platform/forms/Forms.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace cadrelo {

// The standard components: labels, edit fields, buttons, memos and check boxes. Each is the Qt
// widget of its kind, placed on a form's client area under its component name.

// What every component on a form has: a name, a place, a text colour and a place in the tab order.
template <class TWidget> class TControl : public TWidget {
public:
    TControl(TForm* owner, const QString& name) : TWidget(owner->ClientArea()) {
        this->setObjectName(name);
    }
    void SetBounds(int left, int top, int width, int height) {
        this->setGeometry(left, top, width, height);
    }
    void SetFontColor(const QColor& color) { cadrelo::SetFontColor(this, color); }
    void SetTabOrder(int order) { cadrelo::SetTabOrder(this, order); }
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

// A multi-line text field. Its text has CR LF line ends, shown as line breaks. Adding to it costs
// the same however long its text has grown: the text is never read and rewritten whole.
class TMemo : public TControl<QPlainTextEdit> {
public:
    TMemo(TForm* owner, const QString& name);
    QString Text() const;
    void SetText(const QString& text);
    void Clear() { clear(); }
    // Appends `text` with nothing between.
    void AppendText(const QString& text);
    // Adds `line` as a line of its own: followed by CR LF when the text is empty or ends with a
    // line break, else after a CR LF that ends the unfinished last line.
    void AddLine(const QString& line);
    void SetWordWrap(bool wrap);
    void SetScrollBars(bool shown);
};

} // namespace cadrelo
