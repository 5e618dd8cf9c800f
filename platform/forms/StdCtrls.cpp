#include "platform/forms/StdCtrls.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

namespace cadrelo {

namespace {

// Shows a chosen character for each character of a password field, at once.
class TPasswordStyle : public QProxyStyle {
public:
    explicit TPasswordStyle(QChar c) : FChar(c) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return FChar.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    QChar FChar;
};

// CR LF, and a CR or an LF alone, become the line breaks of the widget's document.
QString ToLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TLabel::TLabel(TForm* owner, const QString& name) : TControl(owner, name) {
    setTextFormat(Qt::PlainText);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    adjustSize();
}

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    adjustSize();
}

QSize TLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(text())),
                 qCeil(metrics.ascent()) + qCeil(metrics.descent()));
}

void TLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QPointF(0, qCeil(QFontMetricsF(font()).ascent())), text());
}

void TLabel::changeEvent(QEvent* event) {
    TControl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustSize();
}

TEdit::TEdit(TForm* owner, const QString& name) : TControl(owner, name) {}

void TEdit::SetMaxLength(int length) {
    setMaxLength(length > 0 ? length : 32767);
}

void TEdit::SetPasswordChar(QChar c) {
    if (c.isNull()) {
        setEchoMode(QLineEdit::Normal);
        return;
    }
    auto* style = new TPasswordStyle(c);
    style->setParent(this);
    setStyle(style);
    setEchoMode(QLineEdit::Password);
}

TButton::TButton(TForm* owner, const QString& name) : TControl(owner, name) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { CallEventHandler(OnClick, this); });
}

TMemo::TMemo(TForm* owner, const QString& name) : TControl(owner, name) {
    // Tab moves on to the next control; a log keeps no undo history.
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QString TMemo::Text() const {
    return toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void TMemo::SetText(const QString& text) {
    setPlainText(ToLineBreaks(text));
}

void TMemo::AppendText(const QString& text) {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(ToLineBreaks(text));
    // The caret follows the end, which keeps the newest lines in view.
    setTextCursor(end);
}

void TMemo::AddLine(const QString& line) {
    const bool atLineStart = document()->lastBlock().length() <= 1;
    AppendText(atLineStart ? line + QLatin1String("\r\n") : QLatin1String("\r\n") + line);
}

void TMemo::SetWordWrap(bool wrap) {
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(bool shown) {
    const auto policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(policy);
}

} // namespace cadrelo
