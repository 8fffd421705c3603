// The window around the client area: menus, the status line, the live port list's
// remembered port and the recent setting files, offscreen against the emulated box.
#include <gtest/gtest.h>

#include <array>

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStatusBar>
#include <QToolButton>

#include "UiTestSupport.h"
#include "files/SettingFile.h"
#include "sim/PtyBoxServer.h"
#include "support/Must.h"
#include "ui/diagram/DiagramWindow.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui::testing {
namespace {

// Runs a real main window offscreen on a temporary settings directory, so a test can set up the
// INI files, drive the controls and read back what was saved. Start() may be called again to act
// as a program restart: the window is new, the directory and its files stay. The tests reach the
// window through frame, its widgets through C() and its files through Path(). Controls fetched
// before a restart belong to the old window and must be fetched again. The directory is declared
// before the frame, so it outlives the window on destruction.
struct FrameRig {
    QTemporaryDir dir;
    std::unique_ptr<TMainFrame> frame;

    FrameRig() { Start(); }
    // For tests that need their own language file: it has to be on disk before Start(), because
    // the window is built there.
    explicit FrameRig(const QByteArray& uiIni) {
        WriteAll(Path("UI.INI"), uiIni);
        Start();
    }
    void Start() {
        // The old window goes first. Assigning alone would build the new window while the old one
        // still existed, with both working on the same directory, which is not what a restart
        // looks like.
        frame.reset();
        frame = std::make_unique<TMainFrame>(dir.path().toStdString() + "/");
        frame->show();
    }
    QString Path(const char* name) const { return QDir(dir.path()).filePath(name); }
    // Returned by value; the tests bind it to a const reference, which keeps the temporary alive
    // to the end of their scope.
    TMainControls C() const { return FindMainControls(frame->Form1()); }
    QString Status() const { return frame->StatusLine().text(); }
};

// Texts keep their mnemonics and separators are left out, so value(0) is the first real item. On
// an empty menu value(0) gives an empty string instead of failing hard.
QStringList Items(const QMenu& menu) {
    QStringList texts;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) texts << a->text();
    return texts;
}

// By the text without its mnemonic.
QAction* Item(const QMenu& menu, const QString& text) {
    // Both sides lose their ampersands, so "Quit" and "&Quit" find the same item. The first match
    // wins, and a text that is not there gives nullptr, so a caller that dereferences the result
    // at once relies on the item being present.
    for (QAction* a : menu.actions())
        if (QString(a->text()).remove('&') == QString(text).remove('&')) return a;
    return nullptr;
}

TEST(MainFrame, MenusAboveAndAStatusLineBelowAnUnchangedClientArea) {
    FrameRig rig;
    TForm1& form = rig.frame->Form1();
    EXPECT_EQ(form.size(), QSize(762, 336));
    EXPECT_EQ(rig.frame->centralWidget(), &form);
    // Both rectangles are in the main window's coordinates. QRect::bottom() is top + height - 1,
    // so a menu bar of height 22 at y = 0 has bottom 21 and a client area starting at 22 passes.
    EXPECT_LE(rig.frame->menuBar()->geometry().bottom(), form.geometry().top());
    EXPECT_GE(rig.frame->statusBar()->geometry().top(), form.geometry().bottom());
    EXPECT_EQ(rig.frame->windowTitle(), form.windowTitle());
    EXPECT_FALSE(rig.frame->windowFlags() & Qt::WindowMaximizeButtonHint);

    // The whole list is compared, so a new, moved or re-lettered item must be entered here too.
    EXPECT_EQ(Items(rig.frame->FileMenu()),
              (QStringList{"&Load Setting", "&Save Setting", "&Recent Setting Files",
                           "&Open Site...", "&Quit"}));
    EXPECT_EQ(Items(rig.frame->BoxMenu()),
              (QStringList{"&Connect", "&Read", "&Write", "R&eset", "&Load Profile",
                           "&Save Profile", "&Verify", "S&afety Copy Before Write and Reset",
                           "&Open Backup Folder", "Res&tore a Backup...", "&Back Up Whole Box...",
                           "Restore W&hole Box...", "Ali&gn With Camera..."}));
    EXPECT_EQ(Items(rig.frame->ViewMenu()), (QStringList{"&Diagram", "&Traffic"}));
    EXPECT_EQ(Items(rig.frame->HelpMenu()),
              (QStringList{"&Keyboard Shortcuts", "&Language Files", "&About"}));
    // The expected side is the platform's own binding for the standard key, so no particular key
    // combination is written down.
    EXPECT_EQ(Item(rig.frame->FileMenu(), "Load Setting")->shortcut(), QKeySequence::Open);
    EXPECT_EQ(Item(rig.frame->FileMenu(), "Save Setting")->shortcut(), QKeySequence::Save);
    EXPECT_EQ(Item(rig.frame->FileMenu(), "&Quit")->shortcut(), QKeySequence::Quit);
    EXPECT_EQ(Item(rig.frame->HelpMenu(), "&Keyboard Shortcuts")->shortcut(),
              QKeySequence(Qt::Key_F1));
    EXPECT_EQ(rig.Status(), "Not connected");
}

// The menu bar's overflow button gets its picture only when drawn; it must be the style's own.
TEST(MainFrame, MenuBarOverflowButtonShowsTheStylesIcon) {
    FrameRig rig;
    // No object name is given, so this takes the first tool button found below the menu bar.
    auto* overflow = rig.frame->menuBar()->findChild<QToolButton*>();
    ASSERT_NE(overflow, nullptr);
    ASSERT_FALSE(overflow->icon().isNull());
    // The application style has to be a proxy here, since the expected picture is taken from the
    // style beneath it. Asking the proxy itself would compare its answer with itself.
    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QImage expected = style->baseStyle()
                                ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                                .pixmap(16, 16)
                                .toImage();
    // Two null images compare equal, so without this check the comparison below could pass with no
    // picture at all.
    ASSERT_FALSE(expected.isNull());
    // QIcon has no equality operator, so both are rendered at 16 x 16 and compared as images.
    EXPECT_EQ(overflow->icon().pixmap(16, 16).toImage(), expected);
}

TEST(MainFrame, MenuItemsFollowTheirButtons) {
    FrameRig rig;
    const TMainControls& c = rig.C();
    // The action is looked up once and kept: the checks below show the same action being disabled
    // and enabled along with its button, without the menu being opened in between.
    QAction* read = Item(rig.frame->BoxMenu(), "Read");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEnabled());
    c.RealTimeMode->setChecked(true);  // locks Read, Write and Reset
    EXPECT_FALSE(read->isEnabled());
    c.RealTimeMode->setChecked(false);
    EXPECT_TRUE(read->isEnabled());

    // Tested in both directions: triggering the item ticks the check box and shows the diagram,
    // and clearing the check box unticks the item.
    QAction* diagram = Item(rig.frame->ViewMenu(), "Diagram");
    diagram->trigger();
    EXPECT_TRUE(c.ImgOn->isChecked());
    EXPECT_TRUE(rig.frame->Form1().Form2().isVisible());
    c.ImgOn->setChecked(false);
    EXPECT_FALSE(diagram->isChecked());

    // Connect through the menu is the button's click: the simulator opens, the item says Close.
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    Item(rig.frame->BoxMenu(), "Connect")->trigger();
    ASSERT_TRUE(rig.frame->Form1().Link().IsOpen());
    // Stands in for opening the menu, so that the captions are brought up to date without a popup
    // on screen. The item that was "Connect" is then found as "Close".
    emit rig.frame->BoxMenu().aboutToShow();
    EXPECT_NE(Item(rig.frame->BoxMenu(), "Close"), nullptr);
    Item(rig.frame->BoxMenu(), "Close")->trigger();
    EXPECT_FALSE(rig.frame->Form1().Link().IsOpen());
}

TEST(MainFrame, NewTextsComeFromTheLanguageAndTheFirstStartFileStaysClassic) {
    {
        // The inner scope closes this window and removes its directory before the second rig is
        // made.
        FrameRig fresh;
        const QByteArray written = ReadAll(fresh.Path("UI.INI"));
        EXPECT_TRUE(written.contains("Str35=")) << written.constData();
        // The file written at first start has Str35 but nothing from Str36 on, though the window
        // does use later keys, such as Str36 for the File menu below.
        EXPECT_FALSE(written.contains("Str36")) << written.constData();
        EXPECT_FALSE(ReadAll(fresh.Path("SYSTEM.INI")).contains("Port"));
    }
    // The English section is empty, so the built-in texts show until Deutsch is picked. Deutsch
    // has only three keys, which leaves the Help menu's title without a translation.
    FrameRig rig("[English]\n[Deutsch]\nStr12=Verbinden\nStr36=&Datei\nStr52=Nicht verbunden\n");
    const TMainControls& c = rig.C();
    EXPECT_EQ(rig.frame->FileMenu().title(), "&File");
    const int deutsch = c.UIComboBox->findText("Deutsch");
    c.UIComboBox->setCurrentIndex(deutsch);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends it by hand.
    emit c.UIComboBox->activated(deutsch);
    EXPECT_EQ(rig.frame->FileMenu().title(), "&Datei");
    // Str12 is "Verbinden" without an ampersand; the mnemonic is added for the menu.
    EXPECT_EQ(Items(rig.frame->BoxMenu()).value(0), "&Verbinden");
    EXPECT_EQ(rig.frame->HelpMenu().title(), "&Help") << "a missing key keeps English";
    rig.frame->ShowNotConnected();
    EXPECT_EQ(rig.Status(), "Nicht verbunden");
}

TEST(MainFrame, StatusLineAsksAfterThreeSecondsWithoutAnAnswer) {
    sim::TFaults silent;
    // With 0 the box is silent from the start, so even the identification queries get no answer.
    silent.SilentAfter = 0;
    // Declared before the rig, so the far end of the line outlives the window that is connected to
    // it.
    sim::PtyBoxServer box(sim::BoxEmulator(), silent);
    Must(box.Start());
    FrameRig rig;
    const TMainControls& c = rig.C();
    // Adding the port also selects it: the click that follows connects to it with no choice made
    // in the combo box.
    rig.frame->Form1().PortList().AddGivenPort(QString::fromStdString(box.SlavePath()));
    c.CNTBTN->click();
    ASSERT_TRUE(rig.frame->Form1().Link().IsOpen());
    EXPECT_TRUE(rig.Status().startsWith("Connected to " + QString::fromStdString(box.SlavePath())))
        << rig.Status().toStdString();
    // The hint is due after about three seconds; 8000 ms leaves room for a slow machine.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return rig.Status() ==
                   "No answer from the box yet - is it switched on and on this port?";
        },
        8000))
        << rig.Status().toStdString();
    EXPECT_TRUE(rig.frame->Form1().Link().IsOpen()) << "the wait itself goes on";
    EXPECT_FALSE(ReadAll(rig.Path("SYSTEM.INI")).contains("Port"))
        << "no box answered: nothing to remember";
    c.CNTBTN->click();
    EXPECT_EQ(rig.Status(), "Not connected");
}

// A box that answers the connect's identification late: Read, Write and Reset pressed before
// it has are refused on the status line, and its answer is never taken for a value.
TEST(MainFrame, BoxCommandsBeforeTheBoxHasSaidWhatItIsAreRefused) {
    sim::TFaults late;
    late.OnlyFrame = 1;  // the output-mode query
    // The first answer is held back for 1.5 seconds. The three clicks below have to fall within
    // that time, so nothing slow may be put between the connect and the loop.
    late.DelayMs = 1500;
    sim::BoxEmulator emulator;
    // A value unlike the window's own, so the Read at the end can be told from no read at all.
    emulator.SetValue(0, sim::CornerSlot(0, 'X'), 61);
    sim::PtyBoxServer box(emulator, late);
    Must(box.Start());
    FrameRig rig;
    const TMainControls& c = rig.C();
    TForm1& form = rig.frame->Form1();
    form.PortList().AddGivenPort(QString::fromStdString(box.SlavePath()));
    // The value and the undo count are taken before the connect and before the refused clicks. If
    // the late identification answer were mistaken for a setting value, one of them would differ
    // afterwards.
    const std::int32_t before = form.Setting().GetValue(Field::TLX1);
    c.CNTBTN->click();
    ASSERT_TRUE(form.Link().IsOpen());
    const int steps = form.History().Stack().count();
    const std::array<QAbstractButton*, 3> commands = {c.ReadBtn, c.WriteBtn, c.ResetBtn};
    for (QAbstractButton* button : commands) {
        // click() does nothing on a disabled button, so the message below also shows that the
        // buttons stay enabled and the refusal comes from their handling.
        button->click();
        EXPECT_EQ(rig.frame->statusBar()->currentMessage(),
                  QString(button->text()).remove('&') +
                      " did not start: the box has not answered who it is yet.");
        EXPECT_FALSE(form.Link().OperationRunning());
        EXPECT_TRUE(c.StatusPanel->isHidden());
    }
    ASSERT_TRUE(WaitUntil([&] { return rig.frame->Identity().Complete(); }, 10000));
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), before);
    EXPECT_EQ(form.History().Stack().count(), steps);

    // The same button is pressed again once the identification is complete, to show that the
    // refusal was only for the time before it. The click returns while the read is still running,
    // hence the wait before the value is checked.
    c.ReadBtn->click();
    EXPECT_TRUE(form.Link().OperationRunning());
    ASSERT_TRUE(WaitUntil([&] { return !form.Link().OperationRunning(); }, 20000));
    EXPECT_EQ(form.Setting().GetValue(Field::TLX1), 61);
}

TEST(MainFrame, AGivenPortThatConnectedIsPreselectedAtTheNextStart) {
    sim::PtyBoxServer box;
    Must(box.Start());
    const QString pty = QString::fromStdString(box.SlavePath());
    FrameRig rig;
    const TMainControls& c = rig.C();

    // A port that fails to open is not remembered.
    rig.frame->Form1().PortList().AddGivenPort("/nonexistent/ttyNOPE");
    // In place before the click, so that it is there when the error box opens.
    MessageBoxCatcher error;
    c.CNTBTN->click();
    EXPECT_TRUE(error.hand.Seen());
    EXPECT_FALSE(ReadAll(rig.Path("SYSTEM.INI")).contains("Port"));

    rig.frame->Form1().PortList().AddGivenPort(pty);
    c.CNTBTN->click();
    ASSERT_TRUE(rig.frame->Form1().Link().IsOpen());
    // Once the box has answered.
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadAll(rig.Path("SYSTEM.INI")).contains(("Port=" + pty).toUtf8()); }));
    // The line is closed before the restart, so the port can only be preselected from SYSTEM.INI
    // and not because it is still in use.
    c.CNTBTN->click();

    rig.Start();
    EXPECT_EQ(rig.C().ComComboBox1->currentText(), pty);
}

TEST(MainFrame, APortNameWithAControlByteIsNeitherListedNorOpened) {
    FrameRig rig;
    // A hand-edited SYSTEM.INI: the name is ignored, the window starts as without one.
    WriteAll(rig.Path("SYSTEM.INI"), "[SYSTEM]\r\nUI=0\r\nPort=/dev/tty\tS0\r\n");
    // The rig's first window had already started without the edited file; only a new one reads it.
    rig.Start();
    const TMainControls& c = rig.C();
    QComboBox& ports = *c.ComComboBox1;
    // Looks for the two bytes this test feeds in: the tab from SYSTEM.INI and the line break from
    // the dialog.
    const auto listsControlByte = [&] {
        for (int i = 0; i < ports.count(); ++i)
            if (ports.itemText(i).contains('\t') || ports.itemText(i).contains('\n')) return true;
        return false;
    };
    EXPECT_FALSE(listsControlByte());
    c.shiftModes[0]->setChecked(true);
    c.indexButtons[2]->click();

    // Other port... with a pasted line break: said, not listed.
    const int before = ports.currentIndex();
    // Returning false tells the hand that this is not the dialog it waits for; true marks it as
    // seen.
    ModalHand typed([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        if (!dialog) return false;
        dialog->setTextValue("/dev/ttyUSB0\nrm");
        // Accepting is put off to the next turn of the event loop, so the hand has returned before
        // the dialog closes.
        QTimer::singleShot(0, dialog, &QInputDialog::accept);
        return true;
    });
    MessageBoxCatcher said;
    // "Other port..." is the last entry. Choosing it moves the selection, which is why the index
    // from before is expected back after the refusal.
    ports.setCurrentIndex(ports.count() - 1);
    emit ports.activated(ports.count() - 1);
    EXPECT_TRUE(typed.Seen());
    EXPECT_TRUE(said.hand.Seen());
    EXPECT_TRUE(said.text.contains("control character (0x0A)")) << said.text.toStdString();
    EXPECT_FALSE(listsControlByte());
    EXPECT_EQ(ports.currentIndex(), before);

    // A name given some other way is still refused at Connect, before the serial layer.
    rig.frame->Form1().PortList().AddGivenPort("/dev/tty\x01S0");
    // The escape in the name above ends before the S, which is no hex digit, so the byte is 0x01
    // and the message must name that code.
    MessageBoxCatcher refused;
    c.CNTBTN->click();
    EXPECT_TRUE(refused.hand.Seen());
    EXPECT_TRUE(refused.text.contains("control character (0x01)")) << refused.text.toStdString();
    EXPECT_FALSE(rig.frame->Form1().Link().IsOpen());
    EXPECT_FALSE(ReadAll(rig.Path("SYSTEM.INI")).contains("\x01"));
}

TEST(MainFrame, RecentSettingFilesAreKeptAndLoadAgain) {
    FrameRig rig;
    TForm1& form = rig.frame->Form1();
    // With no file used yet the submenu is disabled.
    EXPECT_FALSE(rig.frame->RecentMenu().isEnabled());
    // The new window further down is checked to start at 0, so 321 there can only have come from
    // the file.
    form.Setting().SetValue(Field::LT, 321);
    const QString file = rig.Path("hall.QLX");
    // The hand needs Qt's own dialog: a native one has no "fileNameEdit" child to type into.
    form.SaveDlg().setOption(QFileDialog::DontUseNativeDialog);
    ModalHand save([&](QWidget* w) {
        auto* edit = w == &form.SaveDlg() ? w->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!edit) return false;
        edit->setText(file);
        // QFileDialog::accept is protected, so it cannot be called or connected to directly; as a
        // slot it can still be invoked by name.
        QTimer::singleShot(0, w, [w] { QMetaObject::invokeMethod(w, "accept"); });
        return true;
    });
    Item(rig.frame->FileMenu(), "Save Setting")->trigger();
    ASSERT_TRUE(save.Seen());
    ASSERT_TRUE(QFile::exists(file));
    // The entry is numbered and the digit is its mnemonic, so the first file is "&1 " and its full
    // path.
    EXPECT_EQ(Items(rig.frame->RecentMenu()).value(0), "&1 " + file);

    rig.Start();
    TForm1& again = rig.frame->Form1();
    EXPECT_EQ(again.Setting().GetValue(Field::LT), 0);
    ASSERT_EQ(Items(rig.frame->RecentMenu()).value(0), "&1 " + file);
    // Loads through the menu entry alone, with no file dialog, which shows that the path survived
    // the restart.
    Item(rig.frame->RecentMenu(), "&1 " + file)->trigger();
    EXPECT_EQ(again.Setting().GetValue(Field::LT), 321);
}

// A list that cannot be written is said, and the menu still holds the file for this run.
TEST(MainFrame, ARecentFilesListThatCannotBeWrittenIsSaid) {
    FrameRig rig;
    // A directory of that name makes the write fail whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkdir(rig.Path("RECENT.INI")));  // unreadable as a file: never rewritten
    TAlignSetting values;
    const QString file = rig.Path("hall.QLX");
    // Saved without the window, so the load below is what puts the file on the recent list.
    Must(SaveSettingFile(file.toStdString(), values));
    rig.frame->Form1().LoadSettingFrom(file);
    EXPECT_EQ(Items(rig.frame->RecentMenu()).value(0), "&1 " + file);
    EXPECT_EQ(rig.frame->statusBar()->currentMessage(),
              rig.Path("RECENT.INI") +
                  " could not be written; the change holds until the "
                  "program ends.");
}

}  // namespace
}  // namespace trevok::ui::testing

namespace trevok::ui::testing {
namespace {

TEST(MainFrame, StatusLineNamesTheBoxThatAnsweredAndALostLine) {
    sim::TFaults hangUp;
    hangUp.HangUpAfter = 3;  // the two identification queries, then the first frame of a read
    // These two arguments give the status text expected below: mode 1 is shown as 1280 x 720, and
    // model 105 as having one output.
    sim::PtyBoxServer box(sim::BoxEmulator(/*outputMode=*/1, /*model=*/105), hangUp);
    Must(box.Start());
    const QString pty = QString::fromStdString(box.SlavePath());
    FrameRig rig;
    const TMainControls& c = rig.C();
    rig.frame->Form1().PortList().AddGivenPort(pty);
    c.CNTBTN->click();
    ASSERT_TRUE(rig.frame->Form1().Link().IsOpen());
    const QString named = pty + ": output resolution 1 (1280 x 720), model 105 with one output";
    EXPECT_TRUE(WaitUntil([&] { return rig.Status() == named; }, 8000))
        << rig.Status().toStdString();

    // The loss is reported in an error box (a write that meets the dead line first may report
    // too); close whatever box comes.
    QTimer closer;
    // A repeating timer instead of a single ModalHand, because the number of error boxes can vary.
    // It keeps firing inside a modal box's own event loop, which is what lets it close the box
    // that is blocking the test.
    QObject::connect(&closer, &QTimer::timeout, [] {
        // The box is also the context of the delayed call, so the call is dropped if the box is
        // destroyed first.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            QTimer::singleShot(0, box, &QMessageBox::accept);
    });
    closer.start(10);
    c.ReadBtn->click();
    EXPECT_TRUE(WaitUntil([&] { return !rig.frame->Form1().Link().IsOpen(); }, 8000));
    EXPECT_TRUE(rig.Status().startsWith("The line to " + pty + " was lost"))
        << rig.Status().toStdString();
}

}  // namespace
}  // namespace trevok::ui::testing

namespace trevok::ui::testing {
namespace {

// A line that goes away is said at once on the status line, while its error box still waits
// for the user; the box it had identified is not named any more.
TEST(MainFrame, ALostLineIsOnTheStatusLineBeforeItsErrorBoxIsClosed) {
    auto box = std::make_unique<sim::PtyBoxServer>();
    Must(box->Start());
    const QString pty = QString::fromStdString(box->SlavePath());
    FrameRig rig;
    rig.frame->Form1().PortList().AddGivenPort(pty);
    rig.C().CNTBTN->click();
    // "output resolution" appears once the box has identified itself, so the line is lost from the
    // identified state and not from the wait before it.
    ASSERT_TRUE(WaitUntil([&] { return rig.Status().contains("output resolution"); }, 8000))
        << rig.Status().toStdString();

    QString statusWhileBoxShown;
    ModalHand hand([&](QWidget* w) {
        auto* error = qobject_cast<QMessageBox*>(w);
        if (!error) return false;
        // Read inside the hand, while the error box is still open. Read after the wait, the text
        // could have been set when the box was closed, and the order would not be tested.
        statusWhileBoxShown = rig.Status();
        QTimer::singleShot(0, error, &QMessageBox::accept);
        return true;
    });
    box->Stop();  // the far end hangs up
    ASSERT_TRUE(WaitUntil([&] { return hand.Seen(); }, 8000));
    EXPECT_TRUE(statusWhileBoxShown.startsWith("The line to " + pty +
                                               " was lost (the device went away or hung up)"))
        << statusWhileBoxShown.toStdString();
    // Said once, not once in the caption and again as the reason.
    EXPECT_EQ(statusWhileBoxShown.count(QStringLiteral("went away or hung up")), 1)
        << statusWhileBoxShown.toStdString();
    EXPECT_FALSE(rig.frame->Form1().Link().IsOpen());
}

// A language picked while connected re-captions the status line and the undo item, and keeps
// the profile items' own texts, also after the Box menu has been opened.
TEST(MainFrame, ALanguageSwitchReachesTheStatusLineAndTheBoxMenuAtOnce) {
    // The numbered places are filled from left to right in the status text: port, mode, width,
    // height, model and the outputs text from Str50. Str65 is the name of a corner field, and
    // Str63 wraps that name for the undo item.
    FrameRig rig(
        "[English]\n[Deutsch]\nStr48=%1: Modus %2 (%3 x %4), Modell %5 mit %6\nStr50=vier "
        "Ausgaengen\nStr52=Nicht verbunden\nStr58=&Profil laden\nStr59=Profil &sichern\n"
        "Str63=&Zurueck: %1\nStr65=TV%1 oben links X\n");
    const TMainControls& c = rig.C();
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    ASSERT_TRUE(WaitUntil([&] { return rig.Status().contains("output resolution"); }, 8000));
    emit rig.frame->BoxMenu().aboutToShow();
    EXPECT_NE(Item(rig.frame->BoxMenu(), "Load Profile"), nullptr);
    // Moving the bar makes an undo step, so there is a caption that holds a field name and has to
    // change with the language.
    c.bars[ToIndex(Field::TLX2)]->setValue(5);
    EXPECT_EQ(rig.frame->UndoAction().text(), "&Undo TV2 top-left X");

    const int deutsch = c.UIComboBox->findText("Deutsch");
    c.UIComboBox->setCurrentIndex(deutsch);
    emit c.UIComboBox->activated(deutsch);
    // No wait and no reconnect: the line is built again from the identification already received.
    // The emulator's defaults give mode 2, 1920 x 1080 and model 100, and Str50 fills the last
    // place.
    EXPECT_EQ(rig.Status(), "Simulator: Modus 2 (1920 x 1080), Modell 100 mit vier Ausgaengen");
    // Str65 with 2 gives "TV2 oben links X", and Str63 puts "&Zurueck: " in front. The step was
    // made in English, so its name cannot be a text stored at that time.
    EXPECT_EQ(rig.frame->UndoAction().text(), "&Zurueck: TV2 oben links X");
    // Opening the menu refreshes its captions, and that must not undo the translated profile
    // items.
    emit rig.frame->BoxMenu().aboutToShow();
    EXPECT_TRUE(Items(rig.frame->BoxMenu()).contains("&Profil laden"));
    EXPECT_TRUE(Items(rig.frame->BoxMenu()).contains("Profil &sichern"));
    c.CNTBTN->click();
    EXPECT_EQ(rig.Status(), "Nicht verbunden");
}

// Every item of every menu can be reached with a letter of its own; every control is named after
// the caption it shows, and the corner labels lead to their fields.
TEST(MainFrame, MenusHaveMnemonicsAndControlsHaveNames) {
    // Str12 and Str15 carry no ampersand, so letters must be found for them. "Verbinden" takes the
    // V that the untranslated "Verify" has in English, so Verify needs another letter in the
    // German pass.
    FrameRig rig("[English]\n[Deutsch]\nStr12=Verbinden\nStr15=Lesen\nStr65=TV%1 oben links X\n");
    const TMainControls& c = rig.C();
    // The first pass checks the English menus and the second the German ones; the language is
    // switched at the end of the loop body.
    for (int pass = 0; pass < 2; ++pass) {
        for (QMenu* menu : rig.frame->menuBar()->findChildren<QMenu*>()) {
            // Captions can change when a menu opens, so the letters are checked as the user would
            // see them.
            emit menu->aboutToShow();
            // Collected afresh for the menu at hand: letters must differ within one menu but may
            // repeat between menus. Upper and lower case count as the same letter.
            QString letters;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                const QString text = a->text();
                const qsizetype amp = text.indexOf('&');
                // An assertion and not an expectation, because the next lines index the character
                // after the ampersand.
                ASSERT_TRUE(amp >= 0 && amp + 1 < text.size()) << text.toStdString();
                EXPECT_FALSE(letters.contains(text[amp + 1].toLower())) << text.toStdString();
                letters += text[amp + 1].toLower();
            }
        }
        const int deutsch = c.UIComboBox->findText("Deutsch");
        c.UIComboBox->setCurrentIndex(deutsch);
        emit c.UIComboBox->activated(deutsch);
    }
    EXPECT_EQ(Items(rig.frame->BoxMenu()).value(0), "&Verbinden");
    EXPECT_EQ(c.edits[ToIndex(Field::TLX1)]->accessibleName(), "TV1 oben links X");
    EXPECT_EQ(c.bars[ToIndex(Field::TLX1)]->accessibleName(), "TV1 oben links X");
    // Only Str65 is translated among the field names, so this one and the next keep their English
    // text after the switch.
    EXPECT_EQ(c.bars[ToIndex(Field::TRY3)]->accessibleName(), "TV3 top-right Y");
    EXPECT_EQ(c.bars[ToIndex(Field::WRH)]->accessibleName(), "warp ratio H");
    EXPECT_EQ(c.shiftModes[1]->accessibleName(), "TV2 Shift mode");
    EXPECT_EQ(c.profileButtons[2]->accessibleName(), "Profile 3");
    EXPECT_FALSE(c.ComComboBox1->accessibleName().isEmpty());
    auto* label = rig.frame->findChild<QLabel*>("Label1");  // TV1's top-left "X"
    ASSERT_NE(label, nullptr);
    // The buddy is the widget that a label's mnemonic leads to and that it describes: the edit
    // field for a corner, but the bar for the warp ratio.
    EXPECT_EQ(label->buddy(), c.edits[ToIndex(Field::TLX1)]);
    EXPECT_EQ(rig.frame->findChild<QLabel*>("Label18")->buddy(), c.bars[ToIndex(Field::WRH)]);
}

}  // namespace
}  // namespace trevok::ui::testing
