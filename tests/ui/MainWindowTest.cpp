// The main window on the offscreen platform: its design, Browse with a scripted file dialog, Start
// writing files and the log, Exit, and exceptions reaching the message box.
#include "forms/qt/QtForms.h"
#include "generator/GenerationRun.h"
#include "generator/KeySetting.h"
#include "platform/NewFile.h"
#include "platform/host/NewFileSeams.h"
#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"
#include "ui/Cadrelo.h"
#include "ui/main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace cadrelo {

namespace {

const char MacList[] = "# desk phones\n"
                       "0004F2A1B2C1,Anna Berg,2101,2101,qT7#wz91\n"
                       "0004F2A1B2C2,Bruno Costa,2102,2102,Lm4!kd20,Sales,2900,2900,Hs8*vc14\n"
                       "0004f2a1b2c3,Chiara Dal,2103,2103,Xe9$pa55\n";
const char Template[] = "[line1]\nph1Realm1Active=1\n[end]\n";
const QStringList Outputs = {"0004F2A1B2C1.dat", "0004F2A1B2C2.dat", "0004f2a1b2c3.dat"};

const QString Exists = " >>> New Configuration File exist, Maybe duplicate MAC address in the "
                       "input file !!!\r\n";

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QWidget* Window() {
    return QtWidget(*Form1);
}

template <class T> T* Find(const QString& name) {
    return Window()->findChild<T*>(name);
}

// The memo's bytes, each as the character of that code.
QString MemoText() {
    return QString::fromLatin1(Form1->Memo1->TextBytes());
}

// A MAC list of `phones` records, and the plain file the run writes for record `i`.
QByteArray ManyPhones(int phones) {
    QByteArray list;
    for (int i = 0; i < phones; ++i)
        list += QString::asprintf("0004F2%06X,Phone %d,%d,%d,pw%d\n", i, i, 20000 + i, 20000 + i, i)
                    .toLatin1();
    return list;
}
QByteArray PhoneFile(int i) {
    return QString::asprintf("[line1]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=Phone "
                             "%d\r\nph1Realm1UserName=%d\r\nph1Realm1RegisterName=%d\r\n"
                             "ph1Realm1RegisterPass=pw%d\r\n[end]\r\n",
                             i, 20000 + i, 20000 + i, i)
        .toLatin1();
}

// A disk that holds each flush until the test lets it go, or a minute has passed: a window that
// waits for it then still ends, and the test fails.
struct TFlushGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    bool Reached = false;
    bool TimedOut = false;
} Gate;

void HoldFlush(const char* step, const std::string& /*path*/) {
    if (std::strcmp(step, "flush") != 0)
        return;
    std::unique_lock<std::mutex> hold(Gate.Lock);
    Gate.Reached = true;
    if (!Gate.Changed.wait_for(hold, std::chrono::minutes(1), [] { return Gate.Open; }))
        Gate.TimedOut = Gate.Open = true;
}

bool FlushHeld() {
    std::lock_guard<std::mutex> hold(Gate.Lock);
    return Gate.Reached;
}

// The components that a run locks.
const QStringList RunInputs = {"Button1", "Button2", "Button3", "Edit4", "CheckBox1"};

} // namespace

class TMainWindowTest : public QObject {
    Q_OBJECT

    TApplication FApplication;
    QStringList FBoxes;
    QTemporaryDir FConfig;
    std::unique_ptr<QTemporaryDir> FDir;
    QString FOldDir;
    QTimer* FModalTimer = nullptr;

    QString Path(const QString& name) const { return FDir->filePath(name); }
    QString SettingsFile() const { return FConfig.filePath("cadrelo/cadrelo.conf"); }

    // A settings file readable by its owner alone.
    void WriteSettings(const QByteArray& bytes) {
        QDir().mkpath(FConfig.filePath("cadrelo"));
        WriteFile(SettingsFile(), bytes);
        QFile::setPermissions(SettingsFile(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // The window as it starts with the settings file as it is now.
    void StartWindowAgain() {
        delete Form1;
        Form1 = new TForm1;
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
    }

    // Runs `script` on the modal widget as soon as one shows; the script closes it.
    void WhenModal(std::function<void(QWidget*)> script) {
        FModalTimer = new QTimer(this);
        FModalTimer->setInterval(10);
        connect(FModalTimer, &QTimer::timeout, this, [this, script] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                FModalTimer->stop();
                script(modal);
            }
        });
        FModalTimer->start();
    }

    // Clicks Start and waits for the run to end.
    void Start() {
        QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>("Button3")->isEnabled(), 120000);
    }

    // Start asks for a key in a box of its own and starts no run: nothing is written or logged.
    void StartIsRefusedForWantOfAKey() {
        QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
        QCOMPARE(FBoxes.size(), 1);
        QVERIFY2(FBoxes[0].contains("Please input the encryption key"), qPrintable(FBoxes[0]));
        QVERIFY(Find<QPushButton>("Button3")->isEnabled());
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(MemoText(), QString());
    }

    // Selects an item in the file dialog as a click on it would.
    static void Select(QFileDialog* dialog, const QString& path) {
        auto* view = dialog->findChild<QListView*>("listView");
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (view && model)
            view->setCurrentIndex(model->index(path));
    }

private slots:
    void initTestCase() {
        // No settings file: the window shows the shipped default key.
        qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
        FApplication.Initialize(0, nullptr);
        FApplication.ErrorBox = [this](const std::string& caption, const std::string& text) {
            FBoxes << QString::fromStdString(caption + "|" + text);
        };
        FOldDir = QDir::currentPath();
    }

    void init() {
        FBoxes.clear();
        FDir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(FDir->path());
        WriteFile(Path("MACLIST.TXT"), MacList);
        WriteFile(Path("Standardcfg.dat"), Template);
        Form1 = new TForm1;
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
    }

    void cleanup() {
        QDir(SettingsFile()).removeRecursively();
        QFile::remove(SettingsFile());
        delete FModalTimer;
        FModalTimer = nullptr;
        delete Form1;
        Form1 = nullptr;
        QDir::setCurrent(FOldDir);
        FDir.reset();
    }

    void design_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds"); // labels size themselves: their width and height are 0
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QColor>("colour"); // invalid: the window's own
        const QColor navy(0, 0, 128), red(255, 0, 0), none;
        QTest::newRow("Label2") << "Label2" << QRect(80, 24, 0, 0)
                                << QString("Please Input file prefix\uFF1A") << false << navy;
        QTest::newRow("Edit2") << "Edit2" << QRect(264, 24, 249, 21) << "" << false << none;
        QTest::newRow("Label1") << "Label1" << QRect(80, 64, 0, 0)
                                << QString("Please Select MAC file\uFF1A") << true << navy;
        QTest::newRow("Edit1") << "Edit1" << QRect(264, 64, 249, 21) << "MACLIST.TXT" << true
                               << none;
        QTest::newRow("Button1") << "Button1" << QRect(528, 64, 49, 25) << "Browse" << true << none;
        QTest::newRow("Label3") << "Label3" << QRect(64, 104, 0, 0)
                                << QString("Please Select Standar file\uFF1A") << true << navy;
        QTest::newRow("Edit3") << "Edit3" << QRect(264, 104, 249, 21) << "Standardcfg.dat" << true
                               << none;
        QTest::newRow("Button2") << "Button2" << QRect(528, 104, 49, 25) << "Browse" << true
                                 << none;
        QTest::newRow("Label4") << "Label4" << QRect(136, 136, 0, 0) << "Encryption Key :" << true
                                << navy;
        QTest::newRow("Label5") << "Label5" << QRect(400, 136, 0, 0)
                                << "(8 characters /  Current is default key)" << true << red;
        QTest::newRow("Memo1") << "Memo1" << QRect(80, 160, 433, 233) << "" << true << none;
        QTest::newRow("CheckBox1")
            << "CheckBox1" << QRect(528, 168, 97, 17) << "Enrcryption" << true << red;
        QTest::newRow("Button3") << "Button3" << QRect(528, 216, 89, 33) << "Start" << true << none;
        QTest::newRow("Button4") << "Button4" << QRect(528, 264, 89, 33) << "Exit" << true << none;
    }
    void design() {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(QColor, colour);
        auto* control = Find<QWidget>(name);
        QVERIFY(control);
        QCOMPARE(control->isVisible(), visible);
        QCOMPARE(control->pos(), bounds.topLeft());
        if (bounds.width() > 0)
            QCOMPARE(control->size(), bounds.size());
        else
            QCOMPARE(control->size(), control->sizeHint());
        QString shown = control->property("text").toString();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            shown = memo->toPlainText();
        QCOMPARE(shown, text);
        const bool labelFont = name.startsWith("Label") || name == "CheckBox1";
        const QFont font = control->font();
        QCOMPARE(font.family(), QString(labelFont ? "Times New Roman" : "MS Sans Serif"));
        QCOMPARE(font.pixelSize(), labelFont ? 16 : 11);
        QCOMPARE(font.bold(), labelFont);
        if (colour.isValid())
            QCOMPARE(control->palette().color(QPalette::WindowText), colour);
    }

    void initialState() {
        QCOMPARE(Window()->objectName(), QString("Form1"));
        QCOMPARE(Window()->windowTitle(), QString("Cadrelo Version 1.3.0 "));
        QCOMPARE(Window()->frameGeometry(), QRect(202, 163, 703, 465));
        QCOMPARE(Window()->palette().color(QPalette::Window),
                 Window()->palette().color(QPalette::Button));
        QVERIFY(Find<QLineEdit>("Edit1")->isReadOnly());
        QVERIFY(Find<QLineEdit>("Edit3")->isReadOnly());
        auto* key = Find<QLineEdit>("Edit4");
        QVERIFY(!key->isReadOnly());
        QCOMPARE(key->maxLength(), 8);
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        QCOMPARE(key->text(), QString::fromLatin1(testsupport::DefaultKeyText()));
        QCOMPARE(key->displayText(), QString(key->text().size(), '*'));
        QVERIFY(Find<QCheckBox>("CheckBox1")->isChecked());
        QVERIFY(Find<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
        QVERIFY(!Find<QPlainTextEdit>("Memo1")->isReadOnly());
        for (auto* button : Window()->findChildren<QPushButton*>())
            QVERIFY(!button->isDefault() && !button->autoDefault());
    }

    // Tab walks the fields in their designed order; the hidden prefix field is passed over.
    void tabOrder() {
        QApplication::setActiveWindow(Window());
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        Find<QWidget>("Edit1")->setFocus();
        QStringList visited;
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, (QStringList{"Edit3", "Button1", "Button2", "Button3", "Button4", "Memo1",
                                       "Edit4", "CheckBox1", "Edit1"}));
    }

    // Keys alone do a whole session: Tab to Start, Space starts the run with the focus on Exit, the
    // focus comes back to Start at the run's end, then Tab and Space close the window.
    void keysAloneThroughARun() {
        const int phones = 300;
        WriteFile(Path("MACLIST.TXT"), ManyPhones(phones));
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        QApplication::setActiveWindow(Window());
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        Find<QWidget>("Edit1")->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Button3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The run's end comes through the event loop, which has not turned since the key.
        QVERIFY(!Find<QPushButton>("Button3")->isEnabled());
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Button4"));
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>("Button3")->isEnabled(), 120000);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Button3"));
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 2 + phones);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Button4"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!Form1->Visible());
    }

    // A ninth character is refused; each shows as "*".
    void keyField() {
        auto* key = Find<QLineEdit>("Edit4");
        key->setFocus();
        key->selectAll();
        QTest::keyClicks(key, "abcdefghi");
        QCOMPARE(key->text(), QString("abcdefgh"));
        QCOMPARE(key->displayText(), QString("********"));
    }

    void browse_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("choose");
        QTest::newRow("MAC list, chosen") << "Button1"
                                          << "Edit1"
                                          << "Edit3" << true;
        QTest::newRow("MAC list, cancelled") << "Button1"
                                             << "Edit1"
                                             << "Edit3" << false;
        QTest::newRow("standard file, chosen") << "Button2"
                                               << "Edit3"
                                               << "Edit1" << true;
        QTest::newRow("standard file, cancelled") << "Button2"
                                                  << "Edit3"
                                                  << "Edit1" << false;
    }
    // The field follows the selection while the dialog is open and keeps the last one, chosen or
    // cancelled; choosing a file moves the current directory to its folder.
    void browse() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, other);
        QFETCH(bool, choose);
        QDir(FDir->path()).mkdir("lists");
        const QString folder = QDir(Path("lists")).canonicalPath();
        WriteFile(folder + "/first.txt", "x");
        WriteFile(folder + "/second.txt", "x");
        const QString otherText = Find<QLineEdit>(other)->text();
        QStringList followed;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog) {
                dialog->setDirectory(folder);
                Select(dialog, folder + "/first.txt");
                followed << Find<QLineEdit>(field)->text();
                Select(dialog, folder + "/second.txt");
                followed << Find<QLineEdit>(field)->text();
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                if (choose && buttons)
                    buttons->button(QDialogButtonBox::Open)->click();
            }
            if (modal->isVisible())
                modal->close();
        });
        QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(followed, (QStringList{folder + "/first.txt", folder + "/second.txt"}));
        QCOMPARE(Find<QLineEdit>(field)->text(), folder + "/second.txt");
        QCOMPARE(Find<QLineEdit>(other)->text(), otherText);
        QCOMPARE(QDir::currentPath(), choose ? folder : QDir(FDir->path()).canonicalPath());
    }

    void start_data() {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << false << "";
        QTest::newRow("encrypted, default key") << true << "";
        QTest::newRow("encrypted, Latin-1 key") << true << QString("M\u00fcller#1");
    }
    // Start with the relative names reads both lists from the current directory, writes what the
    // generator writes for the same settings, and logs the end marker.
    void start() {
        QFETCH(bool, encrypt);
        QFETCH(QString, key);
        if (!key.isEmpty())
            Find<QLineEdit>("Edit4")->setText(key);
        if (!encrypt)
            QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        QCOMPARE(Find<QCheckBox>("CheckBox1")->isChecked(), encrypt);
        Start();
        QCOMPARE(FBoxes, QStringList());
        QCOMPARE(MemoText(), QString("# Done ! \r\n"));

        QDir(FDir->path()).mkdir("direct");
        WriteFile(Path("direct/MACLIST.TXT"), MacList);
        WriteFile(Path("direct/Standardcfg.dat"), Template);
        TRunSettings settings;
        settings.MacListPath = Path("direct/MACLIST.TXT").toStdString();
        settings.TemplatePath = Path("direct/Standardcfg.dat").toStdString();
        settings.KeyText =
            key.isEmpty() ? testsupport::DefaultKeyText() : key.toLatin1().toStdString();
        settings.Encrypt = encrypt;
        testsupport::TMemoLog log; // the generator called directly, to compare with the window
        GenerateConfigurations(settings, log);
        for (const QString& name : Outputs) {
            const QByteArray written = ReadFile(Path(name));
            QVERIFY2(!written.isEmpty(), qPrintable(name));
            QCOMPARE(written, ReadFile(Path("direct/" + name)));
            QCOMPARE(written.contains("ph1Realm1UserName="), !encrypt);
            if (encrypt)
                QCOMPARE(written.size() % 8, 0);
        }
        QVERIFY(!QFile::exists(Path("temp.dat")));
    }

    // A second Start reports every record's file as existing, below the first run's end marker,
    // and writes nothing.
    void secondStart() {
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        Start();
        const QByteArray first = ReadFile(Path(Outputs[0]));
        Start();
        QCOMPARE(MemoText(), "# Done ! \r\n"
                             "Line parse error on line:2" +
                                 Exists + "Line parse error on line:3" + Exists +
                                 "Line parse error on line:4" + Exists + "# Done ! \r\n");
        QCOMPARE(ReadFile(Path(Outputs[0])), first);
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 2 + Outputs.size());
    }

    // The key's bytes are Latin-1 codes: another character is refused before any file is written.
    void keyBeyondLatin1() {
        Find<QLineEdit>("Edit4")->setText(QString("Key\u20ac2024"));
        QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
        QCOMPARE(FBoxes.size(), 1);
        QVERIFY(FBoxes[0].contains("Latin-1"));
        QVERIFY(!FBoxes[0].contains(QString("Key\u20ac2024")));
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(MemoText(), QString());
    }

    void settingsFault_data() {
        QTest::addColumn<QByteArray>("settings"); // empty: the settings file is a folder
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown setting") << QByteArray("DefaultKey=Abcde123\nColour=blue\n")
                                         << "Settings file %1, line 2: unknown setting";
        QTest::newRow("another letter case")
            << QByteArray("defaultkey=Abcde123\n")
            << "Settings file %1, line 1: the setting is written DefaultKey";
        QTest::newRow("a folder") << QByteArray() << "Cannot read settings file %1: Is a directory";
    }
    // A settings file that cannot be read or understood is shown at start-up, and the key field
    // stays empty: Start with encryption asks for a key and writes nothing.
    void settingsFault() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, message);
        if (settings.isEmpty())
            QDir().mkpath(SettingsFile());
        else
            WriteSettings(settings);
        FBoxes.clear();
        StartWindowAgain();
        QCOMPARE(FBoxes.size(), 1);
        QVERIFY2(FBoxes[0].contains(message.arg(SettingsFile())), qPrintable(FBoxes[0]));
        QVERIFY(!FBoxes[0].contains("Abcde123"));
        QCOMPARE(Find<QLineEdit>("Edit4")->text(), QString());

        FBoxes.clear();
        StartIsRefusedForWantOfAKey();
        if (QTest::currentTestFailed())
            return;
    }

    void macCaseSetting_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("files"); // none: the run does not happen
        QTest::addColumn<QString>("message");   // the box's, when it does not
        QTest::newRow("lower") << QByteArray("MacCase=lower\n")
                               << QStringList{"0004f2a1b2c1.dat", "0004f2a1b2c2.dat",
                                              "0004f2a1b2c3.dat"}
                               << QString();
        QTest::newRow("upper") << QByteArray("MacCase=upper\n")
                               << QStringList{"0004F2A1B2C1.dat", "0004F2A1B2C2.dat",
                                              "0004F2A1B2C3.dat"}
                               << QString();
        QTest::newRow("neither") << QByteArray("MacCase=Upper\n") << QStringList()
                                 << "Settings file %1, line 1: MacCase is lower or upper";
    }
    // Start reads the settings file's MacCase, and names each phone's file with its MAC in that
    // case; one it cannot mean is shown, and starts no run.
    void macCaseSetting() {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        WriteSettings(settings);
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        Start();
        QStringList written = QDir(FDir->path()).entryList(QDir::Files);
        written.removeAll("MACLIST.TXT");
        written.removeAll("Standardcfg.dat");
        QCOMPARE(written, files);
        if (files.isEmpty()) {
            QCOMPARE(FBoxes.size(), 1);
            QVERIFY2(FBoxes[0].contains(message.arg(SettingsFile())), qPrintable(FBoxes[0]));
            QCOMPARE(MemoText(), QString());
        } else {
            QCOMPARE(FBoxes, QStringList());
            QCOMPARE(MemoText(), QString("# Done ! \r\n"));
        }
    }

    // Start reads a list with a header row as the command line does: each phone's file from the
    // standard file its row names, with its settings; a row that names no usable one is refused.
    void headedList() {
        WriteFile(Path("desk.dat"), "[desk]\nph1Realm1Active=1\nlanguage=en\n");
        WriteFile(Path("Phones.csv"), "MAC,Display name 1,User name 1,Register name 1,Password "
                                      "1,language,Standard file\n"
                                      "00:04:F2:A1:C3:01,\"Berg, Anna\",3101,3101,pw1,de,desk.dat\n"
                                      "0004F2A1C302,Bo,3102,3102,pw2,fr,\n"
                                      "0004F2A1C303,Cy,3103,3103,pw3,,gone.dat\n");
        Find<QLineEdit>("Edit1")->setText("Phones.csv");
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        Start();
        QCOMPARE(FBoxes, QStringList());
        QCOMPARE(MemoText(), QString("Line parse error on line:4 >>> the standard file gone.dat "
                                     "does not exist: the \"Standard file\" column names a file "
                                     "in the folder of the standard file\r\n# Done ! \r\n"));
        QCOMPARE(ReadFile(Path("0004F2A1C301.dat")),
                 QByteArray("[desk]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=Berg, Anna\r\n"
                            "ph1Realm1UserName=3101\r\nph1Realm1RegisterName=3101\r\n"
                            "ph1Realm1RegisterPass=pw1\r\nlanguage=de\r\n"));
        QCOMPARE(ReadFile(Path("0004F2A1C302.dat")),
                 QByteArray("[line1]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=Bo\r\n"
                            "ph1Realm1UserName=3102\r\nph1Realm1RegisterName=3102\r\n"
                            "ph1Realm1RegisterPass=pw2\r\nlanguage=fr\r\n[end]\r\n"));
        QVERIFY(!QFile::exists(Path("0004F2A1C303.dat")));
    }

    // An empty key with encryption on is refused before anything is written; without encryption
    // no key is needed.
    void emptyKeyRefused() {
        Find<QLineEdit>("Edit4")->setText(QString());
        StartIsRefusedForWantOfAKey();
        if (QTest::currentTestFailed())
            return;

        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        Start();
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 2 + Outputs.size());
    }

    // The same characters are the same key in the window, in the settings file, in a key file and
    // in CADRELO_KEY written as UTF-8: the window shows the setting, and the command line writes
    // the same bytes as Start.
    void sameKeyAsTheCommandLine() {
        const QString typed("M\u00fcller#1");
        const QByteArray utf8 = typed.toUtf8();
        WriteSettings("DefaultKey=" + utf8 + "\n");
        StartWindowAgain();
        QCOMPARE(FBoxes, QStringList());
        QCOMPARE(Find<QLineEdit>("Edit4")->text(), typed);
        Find<QLineEdit>("Edit4")->setText(typed);
        Start();
        QCOMPARE(FBoxes, QStringList());

        QDir(FDir->path()).mkdir("cli");
        WriteFile(Path("cli/MACLIST.TXT"), MacList);
        WriteFile(Path("cli/Standardcfg.dat"), Template);
        WriteFile(Path("cli/key.txt"), utf8 + "\n");
        QFile::setPermissions(Path("cli/key.txt"), QFile::ReadOwner | QFile::WriteOwner);
        const std::vector<std::string> lists{"--maclist", Path("cli/MACLIST.TXT").toStdString(),
                                             "--template",
                                             Path("cli/Standardcfg.dat").toStdString()};
        for (int source = 0; source < 3; ++source) {
            for (const QString& name : Outputs)
                QFile::remove(Path("cli/" + name));
            std::vector<std::string> args{"generate"};
            args.insert(args.end(), lists.begin(), lists.end());
            if (source == 0)
                args.insert(args.end(), {"--key-file", Path("cli/key.txt").toStdString()});
            if (source == 1)
                qputenv("CADRELO_KEY", utf8);
            const TCliResult r = RunCliWith(args);
            qunsetenv("CADRELO_KEY");
            QCOMPARE(r.Status, 0);
            for (const QString& name : Outputs) {
                const QByteArray written = ReadFile(Path(name));
                QVERIFY2(!written.isEmpty(), qPrintable(name));
                QCOMPARE(ReadFile(Path("cli/" + name)), written);
            }
        }
    }

    // An exception during a run reaches the real message box, and the window stays open.
    void runException() {
        auto keep = std::move(FApplication.ErrorBox);
        FApplication.ErrorBox = nullptr;
        // Reading this file fails at its first byte.
        Form1->Edit1->SetText("/proc/self/mem");
        QString seen;
        WhenModal([&seen](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                seen = QString("%1|%2|%3")
                           .arg(box->icon() == QMessageBox::Critical, 0, 10)
                           .arg(box->windowTitle(), box->text());
            modal->close();
        });
        QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 30000);
        FApplication.ErrorBox = std::move(keep);
        QVERIFY(Find<QPushButton>("Button3")->isEnabled());
        QVERIFY2(seen.startsWith("1|" + QCoreApplication::applicationName() +
                                 "|Cannot read file /proc/self/mem"),
                 qPrintable(seen));
        QVERIFY(seen.endsWith('.'));
        QVERIFY(!MemoText().contains("# Done ! "));
        QVERIFY(Form1->Visible());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // A run works on its own thread: the window's event loop turns all along, the run's inputs
    // take no clicks, a second Start changes nothing, and the progress bar shows only meanwhile.
    // The memo ends as a run on the window's thread would leave it.
    void runInTheBackground() {
        const int phones = 3000;
        WriteFile(Path("MACLIST.TXT"), ManyPhones(phones) + "bad line\n");
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        Form1->Memo1->AppendText("typed before");
        auto* start = Find<QPushButton>("Button3");
        auto* bar = Find<QProgressBar>("ProgressBar1");
        QVERIFY(bar && !bar->isVisible());
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (!start->isEnabled())
                ++ticks;
        });
        ticker.start();
        QTest::mouseClick(start, Qt::LeftButton);
        for (const QString& name : RunInputs)
            QVERIFY2(!Find<QWidget>(name)->isEnabled(), qPrintable(name));
        QVERIFY(Find<QPushButton>("Button4")->isEnabled());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->geometry(), QRect(528, 312, 126, 17));
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
        ticker.stop();
        QVERIFY2(ticks > 1, qPrintable(QString::number(ticks)));
        for (const QString& name : RunInputs)
            QVERIFY2(Find<QWidget>(name)->isEnabled(), qPrintable(name));
        QVERIFY(!bar->isVisible());

        QDir(FDir->path()).mkdir("direct");
        WriteFile(Path("direct/MACLIST.TXT"), ReadFile(Path("MACLIST.TXT")));
        WriteFile(Path("direct/Standardcfg.dat"), Template);
        TRunSettings settings;
        settings.MacListPath = Path("direct/MACLIST.TXT").toStdString();
        settings.TemplatePath = Path("direct/Standardcfg.dat").toStdString();
        settings.Encrypt = false;
        testsupport::TMemoLog log;
        log.Text = "typed before";
        GenerateConfigurations(settings, log);
        QCOMPARE(Form1->Memo1->TextBytes(), log.Text);
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 2 + phones);
    }

    // The memo holds the run's bytes exactly, each shown as one character, and a message whose
    // detail ends with its line's LF as one line break.
    void memoShowsTheLogsBytes() {
        WriteFile(Path("MACLIST.TXT"), "bad line\n"
                                       "Caf\xe9 M\xfcller\n"
                                       "0004F2A1B2C1,J\xe9r\xf4me,2101,2101,pw\n");
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        Start();
        Start();
        const std::string error1 = "Line parse error on line:1 >>> bad line\n\r\n";
        const std::string error2 = "Line parse error on line:2 >>> Caf\xe9 M\xfcller\n\r\n";
        const std::string exists = "Line parse error on line:3" + Exists.toStdString();
        QCOMPARE(Form1->Memo1->TextBytes(),
                 error1 + error2 + "# Done ! \r\n" + error1 + error2 + exists + "# Done ! \r\n");
        QCOMPARE(Find<QPlainTextEdit>("Memo1")->toPlainText(),
                 QString("Line parse error on line:1 >>> bad line\n"
                         "Line parse error on line:2 >>> Caf\u00e9 M\u00fcller\n"
                         "# Done ! \n"
                         "Line parse error on line:1 >>> bad line\n"
                         "Line parse error on line:2 >>> Caf\u00e9 M\u00fcller\n"
                         "Line parse error on line:3") +
                     Exists.chopped(2) + "\n# Done ! \n");
    }

    // A line of the log that is valid UTF-8, as a file's name in any alphabet is, shows as UTF-8;
    // a line of other bytes still shows each byte as its Latin-1 character.
    void memoShowsNamesInAnyAlphabet() {
        Form1->Memo1->AddLine("Line parse error on line:1 >>> Cannot create configuration file "
                              "\xc5\x8csaka/0004F2A1B2C1.dat !!!");
        Form1->Memo1->AddLine("Line parse error on line:2 >>> Caf\xe9 M\xfcller \xc5");
        QCOMPARE(Find<QPlainTextEdit>("Memo1")->toPlainText(),
                 QString("Line parse error on line:1 >>> Cannot create configuration file "
                         "\u014csaka/0004F2A1B2C1.dat !!!\n"
                         "Line parse error on line:2 >>> Caf\u00e9 M\u00fcller \u00c5\n"));
    }

    // Exit during a run stops it after the phone it is writing: every file there is whole, and
    // the log gets nothing more.
    void exitDuringARun() {
        const int phones = 20000;
        WriteFile(Path("MACLIST.TXT"), ManyPhones(phones));
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
        // The progress bar moves while the run works; the list is far too long to be done before.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(FDir->path()).entryList(QDir::Files).size() > 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(Find<QProgressBar>("ProgressBar1")->value() > 0, 60000);
        QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
        QVERIFY(!Form1->Visible());
        const std::string log = Form1->Memo1->TextBytes();
        const QStringList files = QDir(FDir->path()).entryList(QDir::Files);
        QVERIFY2(files.size() < 2 + phones, qPrintable(QString::number(files.size())));
        QTest::qWait(200);
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files), files);
        for (const QString& name : files) {
            if (name == "MACLIST.TXT" || name == "Standardcfg.dat")
                continue;
            bool ok = false;
            const int i = name.mid(6, 6).toInt(&ok, 16);
            QVERIFY2(ok && name == QString::asprintf("0004F2%06X.dat", i), qPrintable(name));
            QCOMPARE(ReadFile(Path(name)), PhoneFile(i));
        }
        QCOMPARE(Form1->Memo1->TextBytes(), log);
        QVERIFY(log.find("# Done ! ") == std::string::npos);
    }

    // Exit while the disk holds a group of files closes the window without waiting for it, and
    // names none of them. Once the disk lets go, the dropped files leave no temporary (named ones
    // here, as where the file system has no unnamed files), and a second run writes every phone's
    // file whole.
    void exitWhileTheDiskHoldsAGroup() {
        const int phones = 300;
        WriteFile(Path("MACLIST.TXT"), ManyPhones(phones));
        {
            std::lock_guard<std::mutex> hold(Gate.Lock);
            Gate.Open = Gate.Reached = Gate.TimedOut = false;
        }
        newfileseams::NoUnnamedFiles = true;
        newfileseams::OnStep = HoldFlush;
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(FlushHeld(), 60000);
        QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
        QVERIFY(!Form1->Visible());
        bool waited = false;
        {
            std::lock_guard<std::mutex> hold(Gate.Lock);
            waited = Gate.TimedOut;
            Gate.Open = true;
        }
        Gate.Changed.notify_all();
        FinishStoppedRuns();
        newfileseams::OnStep = nullptr;
        newfileseams::NoUnnamedFiles = false;
        QVERIFY2(!waited, "Exit waited for the disk");
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"MACLIST.TXT", "Standardcfg.dat"}));
        QVERIFY(Form1->Memo1->TextBytes().find("# Done ! ") == std::string::npos);

        StartWindowAgain();
        QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
        Start();
        const QStringList files = QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 2 + phones);
        for (int i = 0; i < phones; ++i)
            QCOMPARE(ReadFile(Path(QString::asprintf("0004F2%06X.dat", i))), PhoneFile(i));
    }

    // Each label names its field to screen readers and gives it focus.
    void labelsNameTheirFields_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("MAC list") << "Label1"
                                  << "Edit1"
                                  << "Please Select MAC file";
        QTest::newRow("prefix") << "Label2"
                                << "Edit2"
                                << "Please Input file prefix";
        QTest::newRow("standard file") << "Label3"
                                       << "Edit3"
                                       << "Please Select Standar file";
        QTest::newRow("key") << "Label4"
                             << "Edit4"
                             << "Encryption Key";
    }
    void labelsNameTheirFields() {
        QFETCH(QString, label);
        QFETCH(QString, field);
        QFETCH(QString, name);
        QCOMPARE(Find<QLabel>(label)->buddy(), Find<QWidget>(field));
        QCOMPARE(Find<QWidget>(field)->accessibleName(), name);
    }

    // The key field is drawn by the application's style, like the other fields.
    void keyFieldStyle() {
        auto* proxy = qobject_cast<QProxyStyle*>(Find<QLineEdit>("Edit4")->style());
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name(), QApplication::style()->name());
    }

    // The window stands where designed when it fits on the screen, else wholly on the screen.
    void placement() {
        const QRect designed(202, 163, 703, 465);
        QWidget* window = Window();
        const QRect screen = window->screen()->availableGeometry();
        if (screen.contains(designed))
            QCOMPARE(window->frameGeometry(), designed);
        else
            QVERIFY2(screen.contains(window->frameGeometry()),
                     qPrintable(QString("%1,%2 %3x%4")
                                    .arg(window->x())
                                    .arg(window->y())
                                    .arg(window->width())
                                    .arg(window->height())));
    }

    void exitClosesTheWindow() {
        QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
        QVERIFY(!Form1->Visible());
    }

    // Start-up shows the window, runs until Exit closes it and ends with 0.
    void startUp() {
        TForm1* fixture = Form1;
        bool shown = false;
        int dumpable = -1;
        rlimit core{1, 1};
        QTimer::singleShot(0, [&] {
            shown = Form1 && Form1->Visible();
            dumpable = ::prctl(PR_GET_DUMPABLE);
            ::getrlimit(RLIMIT_CORE, &core);
            if (Form1)
                Form1->Button4->Click();
        });
        char name[] = "cadrelo";
        char* argv[] = {name, nullptr};
        QCOMPARE(StartUp(1, argv), 0);
        QVERIFY(shown);
        // The window holds keys and passwords: no core file of it can be written.
        QCOMPARE(dumpable, 0);
        QCOMPARE(core.rlim_cur, rlim_t(0));
        QCOMPARE(core.rlim_max, rlim_t(0));
        Form1 = fixture;
    }
};

} // namespace cadrelo

QTEST_MAIN(cadrelo::TMainWindowTest)
#include "MainWindowTest.moc"
