// The window classes: the memo as a log, the exception display and event handlers that throw.
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "forms/qt/QtForms.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

namespace cadrelo {

namespace {

// Plays a memo test's steps: "T:" typed, "A:" AppendText, "L:" AddLine (in UTF-8 when `utf8`, else
// Latin-1), "X:" AppendText in Latin-1, "C:" the caret to a position, "B:" backspace.
void PlayMemoSteps(TMemo& memo, QPlainTextEdit* edit, const QStringList& steps, bool utf8) {
    // Both "A:" and "L:" go through this choice of encoding. "X:" bypasses it, so a UTF-8 test can
    // still add bytes that are not valid UTF-8.
    const auto bytes = [utf8](const QString& text) {
        return utf8 ? text.toStdString() : text.toLatin1().toStdString();
    };
    for (const QString& step : steps) {
        const QString arg = step.mid(2);
        if (step.startsWith("T:")) {
            edit->setFocus();
            for (QChar c : arg)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        } else if (step.startsWith("C:")) {
            QTextCursor caret = edit->textCursor();
            // Positions count UTF-16 units of the shown text, with a line break as one, however
            // many bytes stand behind it. In "one\n\r\ntwo", 3 is the end of the first line and 4
            // the start of the second.
            caret.setPosition(arg.toInt());
            edit->setTextCursor(caret);
        } else if (step.startsWith("B:")) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else if (step.startsWith("A:")) {
            memo.AppendText(bytes(arg));
        } else if (step.startsWith("L:")) {
            memo.AddLine(bytes(arg));
        } else if (step.startsWith("X:")) {
            memo.AppendText(arg.toLatin1().toStdString());
        } else {
            // QFAIL leaves this helper alone: the calling test is marked as failed but still goes
            // on to its own comparisons.
            QFAIL(qPrintable("an unknown step " + step));
        }
        // One turn of the event loop lets whatever the step queued run before the next one. It is
        // no wait for a large addition, which takes many turns; those tests poll Showing()
        // instead.
        QCoreApplication::processEvents();
    }
}

} // namespace

// The tests share one TApplication, whose ErrorBox is replaced for the whole run by a recorder, so
// an error adds an entry to FBoxes instead of opening a modal box that would block the test. A
// test that wants the real box has to put the recorder back.
class TFormsTest : public QObject {
    Q_OBJECT

    TApplication FApplication;
    QStringList FBoxes; // caption | text of each error box shown

private slots:
    void initTestCase() {
        FApplication.Initialize(0, nullptr);
        FApplication.ErrorBox = [this](const std::string& caption, const std::string& text) {
            FBoxes << QString::fromStdString(caption + "|" + text);
        };
    }
    // Qt Test calls this before each data row too, so a row can compare the complete list of
    // boxes.
    void init() { FBoxes.clear(); }

    void memoLog_data() {
        // Steps in Latin-1 (PlayMemoSteps), then the bytes and the lines shown.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        // The count includes the empty line after a final break: "abc\r\n" is two lines.
        QTest::newRow("appends join") << QStringList{"A:ab", "A:c\r\n"} << "abc\r\n" << 2;
        QTest::newRow("line on an empty log") << QStringList{"L:# Done ! "} << "# Done ! \r\n" << 2;
        QTest::newRow("line after a line break") << QStringList{"A:x\r\n", "L:y"} << "x\r\ny\r\n"
                                                 << 3;
        // After an unfinished line, AddLine's break goes before the new text and none follows it.
        // On an empty log or after a break it goes behind the text, as in the two rows above.
        QTest::newRow("line after an unfinished typed line")
            << QStringList{"T:abc", "L:y"} << "abc\r\ny" << 2;
        QTest::newRow("lines of successive runs accumulate")
            << QStringList{"A:one\r\n", "L:# Done ! ", "A:two\r\n", "L:# Done ! "}
            << "one\r\n# Done ! \r\ntwo\r\n# Done ! \r\n"
            << 5;
        QTest::newRow("a detail ending with its LF is one line break")
            << QStringList{"A:x >>> bad\n\r\n", "L:# Done ! "} << "x >>> bad\n\r\n# Done ! \r\n"
            << 3;
        QTest::newRow("a CR and an LF alone") << QStringList{"A:a\rb\nc"} << "a\rb\nc" << 3;
        // A break may grow after it has been shown. The LF of the second addition completes the CR
        // of the first, and the third addition's CR LF extends the LF before it, so five break
        // bytes make two breaks and three lines.
        QTest::newRow("a line break split between additions")
            << QStringList{"A:a\r", "A:\nb\n", "A:\r\nc"} << "a\r\nb\n\r\nc" << 3;
        QTest::newRow("Latin-1 letters")
            << QStringList{"A:Caf\u00e9 M\u00fcller\r\n"} << "Caf\u00e9 M\u00fcller\r\n"
            << 2;
        QTest::newRow("typing between lines keeps the bytes around it")
            << QStringList{"A:one\n\r\ntwo\r\n", "C:3", "T:X"} << "oneX\n\r\ntwo\r\n"
            << 3;
        // Backspace at the start of "two" removes one break on the screen, but the three bytes
        // \n\r\n in the memo.
        QTest::newRow("deleting a line break deletes its bytes")
            << QStringList{"A:one\n\r\ntwo\r\n", "C:4", "B:"} << "onetwo\r\n"
            << 2;
        // The euro sign has no Latin-1 code, so the line's bytes get "?" for it.
        QTest::newRow("a typed character beyond Latin-1 in a Latin-1 line")
            << QStringList{"A:caf\u00e9", "T:\u20ac"} << "caf\u00e9?" << 1;
    }
    void memoLog() {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(int, lines);
        TForm form;
        TMemo memo(&form, "Memo1");
        auto* edit = qobject_cast<QPlainTextEdit*>(QtWidget(memo));
        PlayMemoSteps(memo, edit, steps, false);
        QCOMPARE(memo.TextBytes(), text.toLatin1().toStdString());
        // CR LF shows as a line break, never as characters of its own.
        QCOMPARE(edit->document()->blockCount(), lines);
        QVERIFY(!edit->toPlainText().contains('\r'));
        QString shown = text;
        // The order matters. Replacing \r\n first would turn \n\r\n into two line breaks, and
        // replacing a lone CR before the pairs would do the same to each CR LF.
        shown.replace("\n\r\n", "\n").replace("\r\n", "\n").replace('\r', '\n');
        // In the row that ends with "?" the bytes no longer tell which character was typed, so no
        // shown text can be derived from them.
        if (!text.endsWith('?'))
            QCOMPARE(edit->toPlainText(), shown);
    }

    // A line of valid UTF-8 shows as UTF-8, any other line byte by byte in Latin-1, also when a
    // later addition, typing or a deleted line break changes what the line holds. The bytes are
    // always exactly what was added and typed: typing takes the encoding of its line.
    void memoUtf8Lines_data() {
        // Steps as in memoLog, with "A:" and "L:" adding UTF-8 and "X:" adding Latin-1 bytes, then
        // the bytes and the text shown.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a name in any alphabet, then a line that is not UTF-8")
            << QStringList{"L:\u014csaka/0004F2A1B2C1.dat", "X:caf\u00e9 \u00c5\r\n"}
            << QByteArray("\xc5\x8csaka/0004F2A1B2C1.dat\r\ncaf\xe9 \xc5\r\n")
            << "\u014csaka/0004F2A1B2C1.dat\ncaf\u00e9 \u00c5\n";
        QTest::newRow("a line that stops being UTF-8 is shown again in Latin-1")
            << QStringList{"A:\u014csaka ", "X:\u00e9\r\n", "A:\u041a\r\n"}
            << QByteArray("\xc5\x8csaka \xe9\r\n\xd0\x9a\r\n")
            << "\u00c5\u008csaka \u00e9\n\u041a\n";
        QTest::newRow("a character beyond the BMP")
            << QStringList{"A:\U0001F4DE.dat\r\n"} << QByteArray("\xf0\x9f\x93\x9e.dat\r\n")
            << "\U0001F4DE.dat\n";
        QTest::newRow("typing after a UTF-8 name keeps UTF-8")
            << QStringList{"A:\u014csaka", "T:\u00e9\u20ac"}
            << QByteArray("\xc5\x8csaka\xc3\xa9\xe2\x82\xac") << "\u014csaka\u00e9\u20ac";
        QTest::newRow("typing between UTF-8 characters")
            << QStringList{"A:\u014c\u014c\r\n", "C:1", "T:x"}
            << QByteArray("\xc5\x8cx\xc5\x8c\r\n") << "\u014cx\u014c\n";
        QTest::newRow("deleting a UTF-8 character deletes its bytes")
            << QStringList{"A:a\U0001F4DE\u014c\r\nb", "C:4", "B:", "B:"} << QByteArray("a\r\nb")
            << "a\nb";
        // Position 2 is just after the break. Joining the lines gives \xc5\x8c\xe9, which is not
        // valid UTF-8 as a whole, so the first line's character changes its look too.
        QTest::newRow("joining a Latin-1 line to a UTF-8 line shows it in Latin-1")
            << QStringList{"A:\u014c\r\n", "X:\u00e9\r\n", "C:2", "B:"}
            << QByteArray("\xc5\x8c\xe9\r\n") << "\u00c5\u008c\u00e9\n";
        QTest::newRow("deleting the byte that was not UTF-8 shows the line in UTF-8")
            << QStringList{"X:\u00c5\u008c\u00ff\r\n", "C:3", "B:"} << QByteArray("\xc5\x8c\r\n")
            << "\u014c\n";
    }
    void memoUtf8Lines() {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        TForm form;
        TMemo memo(&form, "Memo1");
        auto* edit = qobject_cast<QPlainTextEdit*>(QtWidget(memo));
        PlayMemoSteps(memo, edit, steps, true);
        QCOMPARE(QByteArray::fromStdString(memo.TextBytes()), bytes);
        QCOMPARE(edit->toPlainText(), shown);
    }

    // A large addition reaches the widget in slices, and the bytes stay exact.
    void memoLargeAddition() {
        TForm form;
        TMemo memo(&form, "Memo1");
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += "Line parse error on line:" + std::to_string(i) + " >>> x\n\r\n";
        memo.AppendText(text);
        QCOMPARE(memo.TextBytes(), text);
        // TextBytes() is complete as soon as AppendText returns, while the widget still lags
        // behind. This check proves that the text, about 770,000 bytes, was not shown in one go.
        QVERIFY(memo.Showing());
        QTRY_VERIFY(!memo.Showing());
        auto* edit = qobject_cast<QPlainTextEdit*>(QtWidget(memo));
        QCOMPARE(edit->document()->blockCount(), 20001);
        // The last block is the empty one after the final break, hence the step back to the last
        // line with text.
        QCOMPARE(edit->document()->lastBlock().previous().text(),
                 QString("Line parse error on line:19999 >>> x"));
    }

    // A slice never ends inside a UTF-8 character, and a line longer than a slice that turns out
    // not to be UTF-8 at its end is shown again, whole, in Latin-1.
    void memoLargeUtf8Addition() {
        TForm form;
        TMemo memo(&form, "Memo1");
        // The single "x" shifts the two-byte characters to odd offsets. The second line starts at
        // 1 + 300000 + 2 = 300003, odd as well, so a cut at any even offset inside either run
        // would split a character.
        std::string name = "x", other;
        for (int i = 0; i < 150000; ++i) {
            name += "\xc5\x8c";
            other += "\xd0\x9a";
        }
        // \xff cannot occur in UTF-8. It comes 300,000 bytes into its line, when earlier slices
        // have long been shown as UTF-8.
        const std::string text = name + "\r\n" + other + "\xff";
        memo.AppendText(text);
        QTRY_VERIFY(!memo.Showing());
        QCOMPARE(memo.TextBytes(), text);
        auto* edit = qobject_cast<QPlainTextEdit*>(QtWidget(memo));
        QCOMPARE(edit->document()->blockCount(), 2);
        QCOMPARE(edit->document()->firstBlock().text(), "x" + QString(150000, QChar(0x14C)));
        QCOMPARE(edit->document()->lastBlock().text(), QString::fromLatin1(other + "\xff"));
    }

    // The rows pin down a comparison of the last character's code with that of the full stop,
    // 0x2E: a higher one gets a full stop added, as "/" (0x2F), digits and letters do, while "!"
    // (0x21) and a blank (0x20) do not.
    void exceptionText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a letter gets a full stop") << "Invalid file format"
                                                   << "Invalid file format.";
        QTest::newRow("exclamation mark keeps it") << "Check it !!!"
                                                   << "Check it !!!";
        QTest::newRow("full stop itself") << "Done."
                                          << "Done.";
        QTest::newRow("blank") << "Done "
                               << "Done ";
        QTest::newRow("slash is above the full stop") << "a/b/"
                                                      << "a/b/.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("empty message") << ""
                                       << "";
    }
    void exceptionText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        FApplication.ShowException(Exception(message.toStdString()));
        QCOMPARE(FBoxes, QStringList{QCoreApplication::applicationName() + "|" + shown});
    }

    // The real box: error icon, the application's title, the message.
    void messageBox() {
        auto keep = std::move(FApplication.ErrorBox);
        // A moved-from std::function may hold anything, so it is emptied explicitly; with no
        // handler set, ShowException opens the real box.
        FApplication.ErrorBox = nullptr;
        QString seen;
        // Queued before the call because ShowException does not return while the box is open. The
        // timer fires inside the box's own event loop, and the click on OK ends that loop.
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = QString("%1|%2|%3")
                       .arg(box->icon() == QMessageBox::Critical ? "error" : "other",
                            box->windowTitle(), box->text());
            box->button(QMessageBox::Ok)->click();
        });
        FApplication.ShowException(Exception("Invalid file format"));
        // Restored before the comparison, since a failing QCOMPARE returns at once and would leave
        // later tests without the recorder.
        FApplication.ErrorBox = std::move(keep);
        QCOMPARE(seen, "error|" + QCoreApplication::applicationName() + "|Invalid file format.");
    }

    void handlerThrows_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the tool's exception") << 0 << "Cannot open file x.";
        QTest::newRow("a standard exception") << 1 << "bad thing.";
        QTest::newRow("anything else: an empty message") << 2 << "";
    }
    // An exception that leaves a click handler reaches the message box; the window goes on.
    void handlerThrows() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        TForm form;
        TButton button(&form, "Button1");
        int clicks = 0;
        button.OnClick = [&](TObject* sender) {
            ++clicks;
            QCOMPARE(sender, &button);
            if (kind == 0)
                throw Exception("Cannot open file x");
            if (kind == 1)
                throw std::runtime_error("bad thing");
            throw 42;
        };
        form.Show();
        QTest::mouseClick(QtWidget(button), Qt::LeftButton);
        // The second click shows that the first exception neither disconnected the handler nor
        // stopped the delivery of events.
        QTest::mouseClick(QtWidget(button), Qt::LeftButton);
        QCOMPARE(clicks, 2);
        const QString box = QCoreApplication::applicationName() + "|" + shown;
        QCOMPARE(FBoxes, (QStringList{box, box}));
        QVERIFY(form.Visible());
    }

    // Components keep their places when the window is resized; scroll bars come only when it is
    // smaller than they need, hidden components not counted.
    void scrollRange() {
        TForm form;
        form.SetBounds(100, 100, 400, 300);
        TButton button(&form, "Button1");
        button.SetBounds(300, 200, 80, 30);
        TEdit hidden(&form, "Edit1");
        // Its far corner, at 950 and 920, would force scroll bars in the 400 by 300 window if
        // hidden components counted.
        hidden.SetBounds(900, 900, 50, 20);
        hidden.SetVisible(false);
        form.Show();
        QWidget* window = QtWidget(form);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* box = window->findChild<QScrollArea*>();
        QVERIFY(box);
        QTRY_VERIFY(!box->horizontalScrollBar()->isVisible() &&
                    !box->verticalScrollBar()->isVisible());
        window->resize(200, 150);
        QTRY_VERIFY(box->horizontalScrollBar()->isVisible() &&
                    box->verticalScrollBar()->isVisible());
        // The range ends at the button's right edge, 300 + 80 = 380, less the part already in
        // view.
        QCOMPARE(box->horizontalScrollBar()->maximum(), 380 - box->viewport()->width());
        window->resize(800, 600);
        QTRY_VERIFY(!box->horizontalScrollBar()->isVisible() &&
                    !box->verticalScrollBar()->isVisible());
        QCOMPARE(QtWidget(button)->geometry(), QRect(300, 200, 80, 30));
    }
};

} // namespace cadrelo

// QTEST_MAIN creates the QApplication before the test object, so Qt is ready when the FApplication
// member is constructed.
QTEST_MAIN(cadrelo::TFormsTest)
#include "FormsTest.moc"
