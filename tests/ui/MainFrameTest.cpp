// The window around the client area: menus, the status line, the live port list's
// remembered port and the recent setting files, offscreen against the emulated box.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStatusBar>
#include <QToolButton>

#include "UiTestSupport.h"
#include "sim/PtyBoxServer.h"
#include "ui/DiagramWindow.h"
#include "ui/MainFrame.h"

namespace trevok::ui::testing {
namespace {

struct FrameRig {
    QTemporaryDir dir;
    std::unique_ptr<TMainFrame> frame;

    FrameRig() { Start(); }
    explicit FrameRig(const QByteArray& uiIni) {
        WriteAll(Path("UI.INI"), uiIni);
        Start();
    }
    void Start() {
        frame.reset();
        frame = std::make_unique<TMainFrame>(dir.path().toStdString() + "/");
        frame->show();
    }
    QString Path(const char* name) const { return QDir(dir.path()).filePath(name); }
    const TMainControls& C() const { return frame->Form1().Controls(); }
    QString Status() const { return frame->StatusLine().text(); }
};

QStringList Items(const QMenu& menu) {
    QStringList texts;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) texts << a->text();
    return texts;
}

QAction* Item(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST(MainFrame, MenusAboveAndAStatusLineBelowAnUnchangedClientArea) {
    FrameRig rig;
    TForm1& form = rig.frame->Form1();
    EXPECT_EQ(form.size(), QSize(762, 336));
    EXPECT_EQ(rig.frame->centralWidget(), &form);
    EXPECT_LE(rig.frame->menuBar()->geometry().bottom(), form.geometry().top());
    EXPECT_GE(rig.frame->statusBar()->geometry().top(), form.geometry().bottom());
    EXPECT_EQ(rig.frame->windowTitle(), form.windowTitle());
    EXPECT_FALSE(rig.frame->windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(Items(rig.frame->FileMenu()),
              (QStringList{"Load Setting", "Save Setting", "&Recent Setting Files", "Open &Site...",
                           "&Quit"}));
    EXPECT_EQ(Items(rig.frame->BoxMenu()),
              (QStringList{"Connect", "Read", "Write", "Reset", "Load Profile", "Save Profile",
                           "Verify", "Safety Copy Before Write and Reset", "Open Backup Folder",
                           "Restore a Backup...", "Back Up Whole Box...", "Restore Whole Box..."}));
    EXPECT_EQ(Items(rig.frame->ViewMenu()), (QStringList{"Diagram", "Traffic"}));
    EXPECT_EQ(Items(rig.frame->HelpMenu()),
              (QStringList{"&Keyboard Shortcuts", "&Language Files", "&About"}));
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
    auto* overflow = rig.frame->menuBar()->findChild<QToolButton*>();
    ASSERT_NE(overflow, nullptr);
    ASSERT_FALSE(overflow->icon().isNull());
    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QImage expected = style->baseStyle()
                                ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                                .pixmap(16, 16)
                                .toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(overflow->icon().pixmap(16, 16).toImage(), expected);
}

TEST(MainFrame, MenuItemsFollowTheirButtons) {
    FrameRig rig;
    const TMainControls& c = rig.C();
    QAction* read = Item(rig.frame->BoxMenu(), "Read");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEnabled());
    c.RealTimeMode->setChecked(true);  // locks Read, Write and Reset
    EXPECT_FALSE(read->isEnabled());
    c.RealTimeMode->setChecked(false);
    EXPECT_TRUE(read->isEnabled());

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
    emit rig.frame->BoxMenu().aboutToShow();
    EXPECT_NE(Item(rig.frame->BoxMenu(), "Close"), nullptr);
    Item(rig.frame->BoxMenu(), "Close")->trigger();
    EXPECT_FALSE(rig.frame->Form1().Link().IsOpen());
}

TEST(MainFrame, NewTextsComeFromTheLanguageAndTheFirstStartFileStaysClassic) {
    {
        FrameRig fresh;
        const QByteArray written = ReadAll(fresh.Path("UI.INI"));
        EXPECT_TRUE(written.contains("Str35=")) << written.constData();
        EXPECT_FALSE(written.contains("Str36")) << written.constData();
        EXPECT_FALSE(ReadAll(fresh.Path("SYSTEM.INI")).contains("Port"));
    }
    FrameRig rig("[English]\n[Deutsch]\nStr12=Verbinden\nStr36=&Datei\nStr52=Nicht verbunden\n");
    const TMainControls& c = rig.C();
    EXPECT_EQ(rig.frame->FileMenu().title(), "&File");
    const int deutsch = c.UIComboBox->findText("Deutsch");
    c.UIComboBox->setCurrentIndex(deutsch);
    emit c.UIComboBox->activated(deutsch);
    EXPECT_EQ(rig.frame->FileMenu().title(), "&Datei");
    EXPECT_EQ(Items(rig.frame->BoxMenu()).value(0), "Verbinden");
    EXPECT_EQ(rig.frame->HelpMenu().title(), "&Help") << "a missing key keeps English";
    rig.frame->ShowNotConnected();
    EXPECT_EQ(rig.Status(), "Nicht verbunden");
}

TEST(MainFrame, StatusLineAsksAfterThreeSecondsWithoutAnAnswer) {
    sim::TFaults silent;
    silent.SilentAfter = 0;
    sim::PtyBoxServer box(sim::BoxEmulator(), silent);
    box.Start();
    FrameRig rig;
    const TMainControls& c = rig.C();
    rig.frame->Form1().PortList().AddGivenPort(QString::fromStdString(box.SlavePath()));
    c.CNTBTN->click();
    ASSERT_TRUE(rig.frame->Form1().Link().IsOpen());
    EXPECT_TRUE(rig.Status().startsWith("Connected to " + QString::fromStdString(box.SlavePath())))
        << rig.Status().toStdString();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return rig.Status() ==
                   "No answer from the box yet - is it switched on and on this port?";
        },
        8000))
        << rig.Status().toStdString();
    EXPECT_TRUE(rig.frame->Form1().Link().IsOpen()) << "the wait itself goes on";
    c.CNTBTN->click();
    EXPECT_EQ(rig.Status(), "Not connected");
}

TEST(MainFrame, AGivenPortThatConnectedIsPreselectedAtTheNextStart) {
    sim::PtyBoxServer box;
    box.Start();
    const QString pty = QString::fromStdString(box.SlavePath());
    FrameRig rig;
    const TMainControls& c = rig.C();

    // A port that fails to open is not remembered.
    rig.frame->Form1().PortList().AddGivenPort("/nonexistent/ttyNOPE");
    MessageBoxCatcher error;
    c.CNTBTN->click();
    EXPECT_TRUE(error.hand.Seen());
    EXPECT_FALSE(ReadAll(rig.Path("SYSTEM.INI")).contains("Port"));

    rig.frame->Form1().PortList().AddGivenPort(pty);
    c.CNTBTN->click();
    ASSERT_TRUE(rig.frame->Form1().Link().IsOpen());
    EXPECT_TRUE(ReadAll(rig.Path("SYSTEM.INI")).contains(("Port=" + pty).toUtf8()));
    c.CNTBTN->click();

    rig.Start();
    EXPECT_EQ(rig.C().ComComboBox1->currentText(), pty);
}

TEST(MainFrame, RecentSettingFilesAreKeptAndLoadAgain) {
    FrameRig rig;
    TForm1& form = rig.frame->Form1();
    EXPECT_FALSE(rig.frame->RecentMenu().isEnabled());
    form.Setting().SetValue(Field::LT, 321);
    const QString file = rig.Path("hall.QLX");
    form.SaveDlg().setOption(QFileDialog::DontUseNativeDialog);
    ModalHand save([&](QWidget* w) {
        auto* edit = w == &form.SaveDlg() ? w->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!edit) return false;
        edit->setText(file);
        QTimer::singleShot(0, w, [w] { QMetaObject::invokeMethod(w, "accept"); });
        return true;
    });
    Item(rig.frame->FileMenu(), "Save Setting")->trigger();
    ASSERT_TRUE(save.Seen());
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(Items(rig.frame->RecentMenu()).value(0), file);

    rig.Start();
    TForm1& again = rig.frame->Form1();
    EXPECT_EQ(again.Setting().GetValue(Field::LT), 0);
    ASSERT_EQ(Items(rig.frame->RecentMenu()).value(0), file);
    Item(rig.frame->RecentMenu(), file)->trigger();
    EXPECT_EQ(again.Setting().GetValue(Field::LT), 321);
}

}  // namespace
}  // namespace trevok::ui::testing

namespace trevok::ui::testing {
namespace {

TEST(MainFrame, StatusLineNamesTheBoxThatAnsweredAndALostLine) {
    sim::TFaults hangUp;
    hangUp.HangUpAfter = 3;  // the two identification queries, then the first frame of a read
    sim::PtyBoxServer box(sim::BoxEmulator(/*outputMode=*/1, /*model=*/105), hangUp);
    box.Start();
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
    QObject::connect(&closer, &QTimer::timeout, [] {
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
