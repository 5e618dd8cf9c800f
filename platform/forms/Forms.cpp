/*
 * Puts a form, timer and application layer over Qt widgets. Initialize prepares the QApplication,
 * AddForm takes ownership of forms and makes the first one the main form, and Run shows it and
 * enters the event loop, which closing that form ends through Terminate. Timer and close handlers
 * go through CallEventHandler, which passes exceptions to the global Application's ShowException.
 * A form keeps its controls in a client widget inside a scroll area and refits its outer size as
 * show and move events arrive.
 */
#include "platform/forms/Forms.h"

#include "platform/Exception.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace cadrelo {

TApplication* Application = nullptr;

namespace {

// The designs name Windows fonts. Where a font is missing, the first of its stand-ins that is
// present is used: metric twins first, so that texts keep their designed widths.
const struct {
    const char* Family;
    QStringList StandIns;
} FontStandIns[] = {
    {"MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial"}},
    {"Times New Roman", {"Liberation Serif", "Tinos"}},
};

// The application's icon, at the sizes the program carries.
const char* const IconResources[] = {":/application/icon-16.png", ":/application/icon-32.png"};

const char* const TabOrderProperty = "TabOrder";

bool StyleChosen(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "-style" || arg == "--style" || arg.startsWith("-style=") ||
            arg.startsWith("--style="))
            return true;
    }
    return false;
}

} // namespace

// Exceptions must not unwind through Qt's event dispatch, so what the handler throws ends here.
// Without an Application it is dropped silently.
void CallEventHandler(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const Exception& e) {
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

QFont DesignFont(const TFont& design) {
    QFont font(design.Name);
    // The design height is in pixels, not points, so the screen's logical DPI does not change the
    // text size.
    font.setPixelSize(design.Height);
    font.setBold(design.Bold);
    return font;
}

// Qt links tab order in pairs, so each call rebuilds the chain for the numbered siblings, and
// controls may be numbered in any sequence. With siblings 0 and 2 present, adding 1 links 0 to 1,
// then 1 to 2. Equal numbers keep their child order.
void SetTabOrder(QWidget* control, int order) {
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

void SetFontColor(QWidget* control, TColor rgb) {
    // Red is in the lowest byte and blue in the third: 0x0000FF is pure red, 0xFF0000 pure blue.
    // Higher bits are ignored.
    const QColor color(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    QPalette palette = control->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    control->setPalette(palette);
}

// The call runs later from the event loop of the application object's thread, even when the caller
// is already on it. Without an application object it is dropped.
void QueueToMainThread(std::function<void()> call) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

TTimer::TTimer(TWinControl* owner, const QString& name) : QObject(owner), FTimer(new QTimer(this)) {
    setObjectName(name);
    connect(FTimer, &QTimer::timeout, this, [this] { CallEventHandler(OnTimer, this); });
}

void TTimer::SetInterval(int milliseconds) {
    FTimer->setInterval(milliseconds);
}

void TTimer::SetEnabled(bool enabled) {
    // Enabling a timer that already runs starts its interval over.
    if (enabled)
        FTimer->start();
    else
        FTimer->stop();
}

bool TTimer::Enabled() const {
    return FTimer->isActive();
}

TForm::TForm(TWinControl* owner) : QWidget(owner, Qt::Window) {
    // The background is the face colour of buttons.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FScrollBox = new QScrollArea(this);
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setFocusPolicy(Qt::NoFocus);
    // The client fills the window, and scroll bars appear once the window is smaller than the
    // minimum size that UpdateScrollRange sets.
    FScrollBox->setWidgetResizable(true);
    FClient = new QWidget;
    // Must be installed before controls are added: ChildAdded is how each of them comes to be
    // watched.
    FClient->installEventFilter(this);
    FScrollBox->setWidget(FClient);
    layout->addWidget(FScrollBox);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    FDesignBounds = QRect(left, top, width, height);
    // An invalid fitted size lets FitOuterSize start again after an earlier resize by the user had
    // stopped it.
    FFittedSize = QSize();
    move(left, top);
    resize(width, height);
    FitOnScreen();
    FitOuterSize();
}

void TForm::FitOnScreen() {
    const QRect area = screen()->availableGeometry();
    if (area.contains(FDesignBounds))
        return;
    // In an area of 0 to 1920, a start of 1800 with length 400 becomes 1520. A length of 2000
    // gives a negative start, which max raises to 0, so an oversized form keeps its top left
    // corner in view.
    const auto fit = [](int start, int length, int areaStart, int areaLength) {
        return std::max(areaStart, std::min(start, areaStart + areaLength - length));
    };
    move(fit(FDesignBounds.left(), FDesignBounds.width(), area.left(), area.width()),
         fit(FDesignBounds.top(), FDesignBounds.height(), area.top(), area.height()));
}

// The frame's size is known only once the window manager has framed the window, which may come
// after it shows. Until the user resizes it, the client area is made as much smaller than the
// designed size as the frame takes.
void TForm::FitOuterSize() {
    if (!FDesignBounds.isValid() || (FFittedSize.isValid() && size() != FFittedSize))
        return;
    // A 400 by 300 design in a frame adding 8 by 30 gives a client of 392 by 270. Before framing
    // the difference is zero, and a later event corrects the size.
    FFittedSize = FDesignBounds.size() - (frameGeometry().size() - geometry().size());
    if (size() != FFittedSize)
        resize(FFittedSize);
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FitOuterSize();
}

void TForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitOuterSize();
}

void TForm::closeEvent(QCloseEvent* event) {
    // OnClose runs before Terminate, so its work is done before the event loop is asked to quit.
    CallEventHandler(OnClose, this);
    QWidget::closeEvent(event);
    if (event->isAccepted() && Application && Application->MainForm() == this)
        Application->Terminate();
}

// The scroll range is the extent of the visible components, as they move, resize, show and hide.
bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FClient && event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // The child may still be under construction here, so nothing of its derived class may be
        // used.
        if (child->isWidgetType())
            child->installEventFilter(this);
    } else if (watched != FClient && watched->parent() == FClient) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        // Unlike plain Show and Hide, these two also arrive while the form itself is not shown.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            UpdateScrollRange();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::UpdateScrollRange() {
    QSize extent(0, 0);
    // isHidden looks at the control's own state; isVisible would be false for all of them until
    // the form shows. right() is the last pixel inside, so a control at left 10 and 100 wide gives
    // 109 + 1 = 110.
    for (QWidget* control : FClient->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isHidden())
            extent = extent.expandedTo(
                QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    FClient->setMinimumSize(extent);
}

TWaitCursor::TWaitCursor() {
    // Qt stacks override cursors, so these objects can nest, each destructor undoing one push.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
    QApplication::restoreOverrideCursor();
}

TApplication::TApplication() : FPrevious(Application) {
    Application = this;
}

TApplication::~TApplication() {
    // Forms are widgets: they go before the Qt application, and not at all once it has gone.
    if (QCoreApplication::instance()) {
        // Forms go in reverse order of adding, the main form last, while Application still points
        // here for their handlers.
        while (!FForms.empty())
            FForms.pop_back();
    } else {
        for (auto& form : FForms)
            form.release();
    }
    FOwnedApp.reset();
    Application = FPrevious;
}

void TApplication::Initialize(int argc, char** argv) {
    // Qt takes its own options out of argv.
    const bool styleChosen = StyleChosen(argc, argv);
    if (!QCoreApplication::instance()) {
        // QApplication keeps a reference to the argument count, so it gets a member that outlives
        // it. An application object that already exists is used but not owned.
        FArgc = argc;
        FOwnedApp = std::make_unique<QApplication>(FArgc, argv);
    }
    // The window was drawn for the classic Windows look; a style the user names still wins.
    if (!styleChosen)
        QApplication::setStyle(QStyleFactory::create("Windows"));
    for (const auto& font : FontStandIns)
        QFont::insertSubstitutions(font.Family, font.StandIns);
    QIcon icon;
    for (const char* resource : IconResources)
        if (QFile::exists(resource))
            icon.addFile(resource);
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    if (!FMainForm)
        FMainForm = form.get();
    FForms.push_back(std::move(form));
}

void TApplication::Run() {
    if (!FMainForm)
        return;
    FMainForm->show();
    FRunning = true;
    QApplication::exec();
    FRunning = false;
}

void TApplication::Terminate() {
    // A call outside Run's event loop is ignored and not remembered for a later Run.
    if (FRunning)
        QCoreApplication::quit();
}

QString TApplication::Title() const {
    return QCoreApplication::applicationName();
}

QString ExceptionText(const Exception& e) {
    const std::string& message = e.Message();
    QString text = QString::fromLocal8Bit(message);
    // A message ending in a letter or digit gets a full stop; one ending in '.', ')' or '!' does
    // not. The cast keeps bytes of 128 and up from comparing as negative where char is signed.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        text += '.';
    return text;
}

void TApplication::ShowException(const Exception& e) {
    const QString text = ExceptionText(e);
    // ErrorBox, when set, replaces the built-in display. A message box needs a full QApplication,
    // so with only a core application or none the text goes to stderr.
    if (ErrorBox) {
        ErrorBox(Title(), text);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        // This runs a nested event loop: timers and queued calls still fire while the box is open.
        box.exec();
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

} // namespace cadrelo
