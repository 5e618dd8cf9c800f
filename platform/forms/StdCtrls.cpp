#include "platform/forms/StdCtrls.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QtMath>

#include <algorithm>

namespace cadrelo {

namespace {

// Shows a chosen character for each character of a password field, at once; everything else is
// drawn by the application's own style, like every other field.
class TPasswordStyle : public QProxyStyle {
public:
    explicit TPasswordStyle(QChar c)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), FChar(c) {}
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

// The byte sequences that show as one line break in a memo, by kind. An LF followed by CR LF is
// one: a message whose detail ends with its line's LF, then the message's own line end.
enum TBreak : std::uint8_t { brCRLF, brLF, brCR, brLFCRLF };
const char* const BreakBytes[] = {"\r\n", "\n", "\r", "\n\r\n"};
const std::size_t BreakLength[] = {2, 1, 1, 3};

bool IsBreakByte(char c) {
    return c == '\r' || c == '\n';
}

// The kind of the line break that starts at bytes[i], a CR or an LF.
TBreak BreakAt(const std::string& bytes, std::size_t i) {
    const auto at = [&](std::size_t k, char c) { return k < bytes.size() && bytes[k] == c; };
    if (bytes[i] == '\r')
        return at(i + 1, '\n') ? brCRLF : brCR;
    return at(i + 1, '\r') && at(i + 2, '\n') ? brLFCRLF : brLF;
}

// The widget shows this much of a backlog per turn of the event loop, and repaints at most this
// often while it catches up.
constexpr std::size_t SliceBytes = 192 * 1024;
constexpr qint64 PaintInterval = 250;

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

void TLabel::SetFocusControl(QWidget* control) {
    setBuddy(control);
    QString name = text().trimmed();
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(':'))
        name = name.chopped(1).trimmed();
    control->setAccessibleName(name);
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

TProgressBar::TProgressBar(TForm* owner, const QString& name) : TControl(owner, name) {
    setTextVisible(false);
}

TMemo::TMemo(TForm* owner, const QString& name) : TControl(owner, name) {
    // Tab moves on to the next control; a log keeps no undo history.
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                if (!FUpdating)
                    TextEdited(position, removed, added);
            });
    FLastPaint.start();
}

void TMemo::SetText(const std::string& bytes) {
    Clear();
    AppendText(bytes);
}

void TMemo::Clear() {
    FBytes.clear();
    FBreaks.clear();
    FShown = FShownBreaks = 0;
    FUpdating = true;
    clear();
    FUpdating = false;
}

void TMemo::AppendText(const std::string& bytes) {
    std::size_t i = 0;
    // A line break split between two additions is one break, as if added at once.
    if (!bytes.empty() && !FBytes.empty() && IsBreakByte(FBytes.back())) {
        std::uint8_t& last = FBreaks.back();
        if (last == brCR && bytes[0] == '\n') {
            last = brCRLF;
            i = 1;
        } else if (last == brLF && bytes.compare(0, 2, "\r\n") == 0) {
            last = brLFCRLF;
            i = 2;
        }
        if (FShown == FBytes.size())
            FShown += i;
        FBytes.append(bytes, 0, i);
    }
    while (i < bytes.size()) {
        const std::size_t next = bytes.find_first_of("\r\n", i);
        if (next == std::string::npos) {
            FBytes.append(bytes, i);
            break;
        }
        const TBreak kind = BreakAt(bytes, next);
        FBreaks.push_back(kind);
        FBytes.append(bytes, i, next - i + BreakLength[kind]);
        i = next + BreakLength[kind];
    }
    if (FShown == FBytes.size() || FPumping)
        return;
    // A small addition shows at once; a large one in slices, between the window's other events.
    if (FBytes.size() - FShown <= SliceBytes) {
        ShowSlice(SliceBytes);
        return;
    }
    FPumping = true;
    QTimer::singleShot(0, this, [this] { ShowRest(); });
}

void TMemo::AddLine(const std::string& line) {
    if (FBytes.empty() || IsBreakByte(FBytes.back()))
        AppendText(line + "\r\n");
    else
        AppendText("\r\n" + line);
}

// Puts up to `bytes` more of the text into the widget, whole line breaks only, and keeps the end
// in view.
void TMemo::ShowSlice(std::size_t bytes) {
    const std::size_t stop = std::min(FBytes.size(), FShown + bytes);
    QString shown;
    shown.reserve(qsizetype(stop - FShown));
    std::size_t i = FShown;
    while (i < stop) {
        const char c = FBytes[i];
        if (IsBreakByte(c)) {
            shown += QLatin1Char('\n');
            i += BreakLength[FBreaks[FShownBreaks++]];
        } else {
            shown += QLatin1Char(c);
            ++i;
        }
    }
    FShown = i;
    FUpdating = true;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    FUpdating = false;
    // The caret follows the end, which keeps the newest lines in view.
    setTextCursor(end);
}

// One slice of a backlog a turn. The widget repaints only every PaintInterval meanwhile, so that
// catching up is not spent on drawing lines that scroll away at once.
void TMemo::ShowRest() {
    ShowSlice(SliceBytes);
    const bool more = FShown < FBytes.size();
    const bool paint = !more || FLastPaint.elapsed() >= PaintInterval;
    viewport()->setUpdatesEnabled(paint);
    if (paint)
        FLastPaint.restart();
    FPumping = more;
    if (more)
        QTimer::singleShot(0, this, [this] { ShowRest(); });
}

// The user typed, deleted or pasted: the same change is made to the bytes. Positions count
// characters, one a byte, and one for each line break however many bytes it has.
void TMemo::TextEdited(int position, int removed, int added) {
    QTextDocument* doc = document();
    added = std::clamp(doc->characterCount() - 1 - position, 0, added);
    const std::size_t firstBreak = std::size_t(doc->findBlock(position).blockNumber());
    std::size_t start = std::size_t(position);
    for (std::size_t k = 0; k < firstBreak && k < FBreaks.size(); ++k)
        start += BreakLength[FBreaks[k]] - 1;
    start = std::min(start, FShown);
    // The bytes of the removed characters. A change that reports the document's closing
    // separator as removed stops at the end of what is shown.
    std::size_t end = start;
    std::size_t lastBreak = firstBreak;
    for (int left = removed; left > 0 && end < FShown; --left)
        end += IsBreakByte(FBytes[end]) ? BreakLength[FBreaks[lastBreak++]] : 1;

    QTextCursor cursor(doc);
    cursor.setPosition(position);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    std::string bytes;
    std::vector<std::uint8_t> breaks;
    for (QChar c : cursor.selectedText()) {
        if (c == QChar::ParagraphSeparator) {
            bytes += BreakBytes[brCRLF];
            breaks.push_back(brCRLF);
        } else {
            bytes +=
                c.unicode() <= 0xFF && !IsBreakByte(char(c.unicode())) ? char(c.unicode()) : '?';
        }
    }
    FBytes.replace(start, end - start, bytes);
    FShown = FShown - (end - start) + bytes.size();
    FBreaks.erase(FBreaks.begin() + std::ptrdiff_t(firstBreak),
                  FBreaks.begin() + std::ptrdiff_t(lastBreak));
    FBreaks.insert(FBreaks.begin() + std::ptrdiff_t(firstBreak), breaks.begin(), breaks.end());
    FShownBreaks = FShownBreaks - (lastBreak - firstBreak) + breaks.size();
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
