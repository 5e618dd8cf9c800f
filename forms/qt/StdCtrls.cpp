#include "forms/StdCtrls.h"
#include "forms/qt/QtForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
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

const char* const TabOrderProperty = "TabOrder";

// A label: sized to its text, drawn on the font's own baseline also where a character comes from
// a fallback font.
class TLabelWidget : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(qCeil(metrics.horizontalAdvance(text())),
                     qCeil(metrics.ascent()) + qCeil(metrics.descent()));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            adjustSize();
    }
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(QPointF(0, qCeil(QFontMetricsF(font()).ascent())), text());
    }
};

// A line of the memo shows as UTF-8 when its bytes are valid UTF-8 (a file's name in any
// alphabet), else each byte as its Latin-1 character. Bytes of a line shown as UTF-8 start each
// character with a lead byte: its length, and the UTF-16 units it shows as, come from that byte.
bool IsUtf8(const char* bytes, std::size_t size) {
    return QByteArrayView(bytes, qsizetype(size)).isValidUtf8();
}

QString Decoded(const char* bytes, std::size_t size, bool utf8) {
    return utf8 ? QString::fromUtf8(bytes, qsizetype(size))
                : QString::fromLatin1(bytes, qsizetype(size));
}

std::size_t CharBytes(char lead, bool utf8) {
    const auto b = std::uint8_t(lead);
    if (!utf8 || b < 0xC0)
        return 1;
    return b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

std::size_t CharUnits(char lead, bool utf8) {
    return CharBytes(lead, utf8) == 4 ? 2 : 1;
}

bool IsContinuationByte(char c) {
    return (std::uint8_t(c) & 0xC0) == 0x80;
}

// The memo's widget: the bytes, and the part of them shown so far.
class TMemoWidget : public QPlainTextEdit {
public:
    explicit TMemoWidget(QWidget* parent);
    void Clear();
    void AppendText(const std::string& bytes);

    std::string FBytes;
    std::vector<std::uint8_t> FBreaks; // the kind of each line break in FBytes, in order
    std::size_t FShown = 0;            // FBytes[0, FShown) is in the widget

private:
    void ShowSlice(std::size_t bytes);
    void ShowRest();
    void TextEdited(int position, int removed, int added);
    std::size_t LineStart(std::size_t line) const;
    std::size_t LineEnd(std::size_t start) const;
    bool LineIsUtf8(std::size_t start) const;
    void ShowLinesAgain(std::size_t first, std::size_t last);

    std::size_t FShownBreaks = 0;
    std::size_t FLastLineStart = 0; // where the last line shown starts in FBytes
    bool FLastLineUtf8 = true;      // and whether it shows as UTF-8
    bool FUpdating = false;         // the widget's text is changed by this class, not typed
    bool FPumping = false;          // a slice is queued
    QElapsedTimer FLastPaint;
};

TMemoWidget::TMemoWidget(QWidget* parent) : QPlainTextEdit(parent) {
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

void TMemoWidget::Clear() {
    FBytes.clear();
    FBreaks.clear();
    FShown = FShownBreaks = FLastLineStart = 0;
    FLastLineUtf8 = true;
    FUpdating = true;
    clear();
    FUpdating = false;
}

void TMemoWidget::AppendText(const std::string& bytes) {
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
        if (FShown == FBytes.size()) {
            FShown += i;
            FLastLineStart += i;
        }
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

// Puts up to `bytes` more of the text into the widget, whole line breaks and whole UTF-8
// characters only, and keeps the end in view. The last line shown goes on as UTF-8 while all its
// bytes are; when they no longer are, or only now are, it is shown again whole.
void TMemoWidget::ShowSlice(std::size_t bytes) {
    std::size_t stop = std::min(FBytes.size(), FShown + bytes);
    for (int k = 0;
         k < 3 && stop > FShown + 1 && stop < FBytes.size() && IsContinuationByte(FBytes[stop]);
         ++k)
        --stop;
    QString shown;
    bool again = false; // the last line is replaced, not continued
    std::size_t i = FShown;
    while (i < stop) {
        std::size_t next = std::min(FBytes.find_first_of("\r\n", i), stop);
        if (i == FShown) {
            const bool utf8 = IsUtf8(FBytes.data() + FLastLineStart, next - FLastLineStart);
            again = utf8 != FLastLineUtf8;
            FLastLineUtf8 = utf8;
            const std::size_t from = again ? FLastLineStart : i;
            shown += Decoded(FBytes.data() + from, next - from, utf8);
        } else {
            FLastLineUtf8 = IsUtf8(FBytes.data() + i, next - i);
            shown += Decoded(FBytes.data() + i, next - i, FLastLineUtf8);
        }
        i = next;
        if (i < stop) {
            shown += QLatin1Char('\n');
            i += BreakLength[FBreaks[FShownBreaks++]];
            FLastLineStart = i;
            FLastLineUtf8 = true;
            if (i >= stop)
                break;
        }
    }
    FShown = i;
    FUpdating = true;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    if (again)
        end.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    end.insertText(shown);
    FUpdating = false;
    // The caret follows the end, which keeps the newest lines in view.
    setTextCursor(end);
}

// One slice of a backlog a turn. The widget repaints only every PaintInterval meanwhile, so that
// catching up is not spent on drawing lines that scroll away at once.
void TMemoWidget::ShowRest() {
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

// Where shown line `line` starts in FBytes, and where the line that starts at `start` ends.
std::size_t TMemoWidget::LineStart(std::size_t line) const {
    std::size_t i = 0;
    for (std::size_t k = 0; k < line && k < FShownBreaks; ++k)
        i = FBytes.find_first_of("\r\n", i) + BreakLength[FBreaks[k]];
    return i;
}

std::size_t TMemoWidget::LineEnd(std::size_t start) const {
    return std::min(FBytes.find_first_of("\r\n", start), FShown);
}

bool TMemoWidget::LineIsUtf8(std::size_t start) const {
    return IsUtf8(FBytes.data() + start, LineEnd(start) - start);
}

// The user typed, deleted or pasted: the same change is made to the bytes. Typed characters take
// the encoding of the line they go into: UTF-8, or Latin-1 with "?" for a character beyond it.
// Positions count UTF-16 units, and one for each line break however many bytes it has.
void TMemoWidget::TextEdited(int position, int removed, int added) {
    QTextDocument* doc = document();
    added = std::clamp(doc->characterCount() - 1 - position, 0, added);
    const QTextBlock block = doc->findBlock(position);
    const std::size_t firstBreak = std::size_t(block.blockNumber());
    std::size_t start = std::min(LineStart(firstBreak), FShown);
    const bool utf8 = LineIsUtf8(start);
    for (int left = position - block.position();
         left > 0 && start < FShown && !IsBreakByte(FBytes[start]);) {
        left -= int(CharUnits(FBytes[start], utf8));
        start += CharBytes(FBytes[start], utf8);
    }
    // The bytes of the removed characters. A change that reports the document's closing
    // separator as removed stops at the end of what is shown.
    std::size_t end = start;
    std::size_t lastBreak = firstBreak;
    bool lineUtf8 = utf8;
    for (int left = removed; left > 0 && end < FShown;) {
        if (IsBreakByte(FBytes[end])) {
            end += BreakLength[FBreaks[lastBreak++]];
            lineUtf8 = LineIsUtf8(end);
            --left;
        } else {
            left -= int(CharUnits(FBytes[end], lineUtf8));
            end += CharBytes(FBytes[end], lineUtf8);
        }
    }

    QTextCursor cursor(doc);
    cursor.setPosition(position);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    std::string bytes;
    std::vector<std::uint8_t> breaks;
    QString run;
    const auto flush = [&] {
        for (QChar& c : run)
            if ((c.unicode() > 0xFF && !utf8) ||
                (c.unicode() < 0x80 && IsBreakByte(char(c.unicode()))))
                c = QLatin1Char('?');
        bytes += utf8 ? run.toUtf8().toStdString() : run.toLatin1().toStdString();
        run.clear();
    };
    for (QChar c : cursor.selectedText()) {
        if (c == QChar::ParagraphSeparator) {
            flush();
            bytes += BreakBytes[brCRLF];
            breaks.push_back(brCRLF);
        } else {
            run += c;
        }
    }
    flush();
    FBytes.replace(start, end - start, bytes);
    FShown = FShown - (end - start) + bytes.size();
    FBreaks.erase(FBreaks.begin() + std::ptrdiff_t(firstBreak),
                  FBreaks.begin() + std::ptrdiff_t(lastBreak));
    FBreaks.insert(FBreaks.begin() + std::ptrdiff_t(firstBreak), breaks.begin(), breaks.end());
    FShownBreaks = FShownBreaks - (lastBreak - firstBreak) + breaks.size();
    FLastLineStart = LineStart(FShownBreaks);
    FLastLineUtf8 = LineIsUtf8(FLastLineStart);

    // A line that now joins bytes of both encodings, or lost the byte that was not UTF-8, is
    // shown again as its bytes are, once the edit is over.
    const std::size_t last = firstBreak + breaks.size();
    QTextBlock line = doc->findBlockByNumber(int(firstBreak));
    for (std::size_t k = firstBreak, i = LineStart(k); k <= last && line.isValid();
         ++k, line = line.next()) {
        const std::size_t stop = LineEnd(i);
        if (line.text() !=
            Decoded(FBytes.data() + i, stop - i, IsUtf8(FBytes.data() + i, stop - i))) {
            QTimer::singleShot(0, this,
                               [this, firstBreak, last] { ShowLinesAgain(firstBreak, last); });
            break;
        }
        if (stop < FShown)
            i = stop + BreakLength[FBreaks[k]];
    }
}

// Shows lines first to last (those still there) as their bytes are; the caret stays where it was.
void TMemoWidget::ShowLinesAgain(std::size_t first, std::size_t last) {
    QTextDocument* doc = document();
    const int caret = textCursor().position();
    QTextBlock line = doc->findBlockByNumber(int(first));
    for (std::size_t k = first; k <= last && k <= FShownBreaks && line.isValid();
         ++k, line = line.next()) {
        const std::size_t start = LineStart(k);
        const std::size_t stop = LineEnd(start);
        const QString text = Decoded(FBytes.data() + start, stop - start,
                                     IsUtf8(FBytes.data() + start, stop - start));
        if (line.text() == text)
            continue;
        QTextCursor cursor(line);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        FUpdating = true;
        cursor.insertText(text);
        FUpdating = false;
        if (k == FShownBreaks)
            FLastLineUtf8 = LineIsUtf8(start);
    }
    QTextCursor restored(doc);
    restored.setPosition(std::min(caret, doc->characterCount() - 1));
    setTextCursor(restored);
}

// A new control's widget, on the form's client area under the component's name.
template <class TWidget>
std::unique_ptr<TControlPeer> NewPeer(TForm* owner, const std::string& name) {
    auto peer = std::make_unique<TControlPeer>();
    peer->Widget = new TWidget(owner->Peer().Client);
    peer->Widget->setObjectName(FromCaption(name));
    return peer;
}

template <class TWidget> TWidget* WidgetOf(const TControl& control) {
    return static_cast<TWidget*>(control.Peer().Widget.data());
}

} // namespace

TControl::TControl(TForm* owner, const std::string& name, std::unique_ptr<TControlPeer> peer)
    : TComponent(owner, name), FPeer(std::move(peer)) {}

TControl::~TControl() {
    delete FPeer->Widget.data();
}

void TControl::SetName(const std::string& name) {
    TComponent::SetName(name);
    FPeer->Widget->setObjectName(FromCaption(name));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    FPeer->Widget->setGeometry(left, top, width, height);
}

void TControl::SetFont(const TFont& font) {
    FPeer->Widget->setFont(DesignFont(font));
}

void TControl::SetFontColor(TColor rgb) {
    const QColor color(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    QPalette palette = FPeer->Widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    FPeer->Widget->setPalette(palette);
}

void TControl::SetTabOrder(int order) {
    QWidget* control = FPeer->Widget;
    control->setProperty(TabOrderProperty, order);
    QWidget* parent = control->parentWidget();
    if (!parent)
        return;
    std::vector<QWidget*> ordered;
    for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling->property(TabOrderProperty).isValid())
            ordered.push_back(sibling);
    std::stable_sort(ordered.begin(), ordered.end(), [](QWidget* a, QWidget* b) {
        return a->property(TabOrderProperty).toInt() < b->property(TabOrderProperty).toInt();
    });
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1], ordered[i]);
}

void TControl::SetVisible(bool visible) {
    FPeer->Widget->setVisible(visible);
}

bool TControl::Visible() const {
    return FPeer->Widget->isVisible();
}

void TControl::SetEnabled(bool enabled) {
    FPeer->Widget->setEnabled(enabled);
}

bool TControl::Enabled() const {
    return FPeer->Widget->isEnabled();
}

void TControl::SetFocus() {
    FPeer->Widget->setFocus(Qt::OtherFocusReason);
}

TLabel::TLabel(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer<TLabelWidget>(owner, name)) {
    WidgetOf<QLabel>(*this)->setTextFormat(Qt::PlainText);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    WidgetOf<QLabel>(*this)->adjustSize();
}

void TLabel::SetCaption(const std::string& caption) {
    WidgetOf<QLabel>(*this)->setText(FromCaption(caption));
    WidgetOf<QLabel>(*this)->adjustSize();
}

std::string TLabel::Caption() const {
    return ToCaption(WidgetOf<QLabel>(*this)->text());
}

void TLabel::SetFocusControl(TControl* control) {
    auto* label = WidgetOf<QLabel>(*this);
    QWidget* field = control->Peer().Widget;
    label->setBuddy(field);
    QString name = label->text().trimmed();
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(':'))
        name = name.chopped(1).trimmed();
    field->setAccessibleName(name);
}

TEdit::TEdit(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer<QLineEdit>(owner, name)) {}

std::string TEdit::Text() const {
    return QFile::encodeName(WidgetOf<QLineEdit>(*this)->text()).toStdString();
}

void TEdit::SetText(const std::string& text) {
    WidgetOf<QLineEdit>(*this)->setText(QFile::decodeName(QByteArray::fromStdString(text)));
}

std::optional<std::string> TEdit::CharCodes() const {
    const QString text = WidgetOf<QLineEdit>(*this)->text();
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return std::nullopt;
    return text.toLatin1().toStdString();
}

void TEdit::SetCharCodes(const std::string& codes) {
    WidgetOf<QLineEdit>(*this)->setText(QString::fromLatin1(codes.data(), qsizetype(codes.size())));
}

void TEdit::SetReadOnly(bool readOnly) {
    WidgetOf<QLineEdit>(*this)->setReadOnly(readOnly);
}

void TEdit::SetMaxLength(int length) {
    WidgetOf<QLineEdit>(*this)->setMaxLength(length > 0 ? length : 32767);
}

void TEdit::SetPasswordChar(char c) {
    auto* edit = WidgetOf<QLineEdit>(*this);
    if (c == '\0') {
        edit->setEchoMode(QLineEdit::Normal);
        return;
    }
    auto* style = new TPasswordStyle(QLatin1Char(c));
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

TButton::TButton(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer<QPushButton>(owner, name)) {
    auto* button = WidgetOf<QPushButton>(*this);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button,
                     [this] { CallEventHandler(OnClick, this); });
}

void TButton::SetCaption(const std::string& caption) {
    WidgetOf<QPushButton>(*this)->setText(FromCaption(caption));
}

std::string TButton::Caption() const {
    return ToCaption(WidgetOf<QPushButton>(*this)->text());
}

void TButton::Click() {
    WidgetOf<QPushButton>(*this)->click();
}

TCheckBox::TCheckBox(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer<QCheckBox>(owner, name)) {}

void TCheckBox::SetCaption(const std::string& caption) {
    WidgetOf<QCheckBox>(*this)->setText(FromCaption(caption));
}

std::string TCheckBox::Caption() const {
    return ToCaption(WidgetOf<QCheckBox>(*this)->text());
}

bool TCheckBox::Checked() const {
    return WidgetOf<QCheckBox>(*this)->isChecked();
}

void TCheckBox::SetChecked(bool checked) {
    WidgetOf<QCheckBox>(*this)->setChecked(checked);
}

TProgressBar::TProgressBar(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer<QProgressBar>(owner, name)) {
    WidgetOf<QProgressBar>(*this)->setTextVisible(false);
}

void TProgressBar::SetMax(int max) {
    WidgetOf<QProgressBar>(*this)->setMaximum(max);
}

void TProgressBar::SetPosition(int position) {
    WidgetOf<QProgressBar>(*this)->setValue(position);
}

int TProgressBar::Position() const {
    return WidgetOf<QProgressBar>(*this)->value();
}

TMemo::TMemo(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer<TMemoWidget>(owner, name)) {}

const std::string& TMemo::TextBytes() const {
    return WidgetOf<TMemoWidget>(*this)->FBytes;
}

void TMemo::Clear() {
    WidgetOf<TMemoWidget>(*this)->Clear();
}

void TMemo::AppendText(const std::string& bytes) {
    WidgetOf<TMemoWidget>(*this)->AppendText(bytes);
}

bool TMemo::Showing() const {
    const TMemoWidget* memo = WidgetOf<TMemoWidget>(*this);
    return memo->FShown < memo->FBytes.size();
}

void TMemo::SetWordWrap(bool wrap) {
    WidgetOf<TMemoWidget>(*this)->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth
                                                       : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(bool shown) {
    const auto policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    WidgetOf<TMemoWidget>(*this)->setVerticalScrollBarPolicy(policy);
    WidgetOf<TMemoWidget>(*this)->setHorizontalScrollBarPolicy(policy);
}

} // namespace cadrelo
