#include "ui/frame/MainFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoCommand>
#include <QUndoStack>

#include "device/LineLoss.h"
#include "device/TraceComPort.h"
#include "files/AtomicFile.h"
#include "i18n/ProfileFile.h"
#include "i18n/ProfileIo.h"
#include "i18n/Utf.h"
#include "trevok_version.h"
#include "ui/camera/CameraAlignItem.h"
#include "ui/classic/MainWindow.h"
#include "ui/diagram/DiagramWindow.h"
#include "ui/features/BoxVerify.h"
#include "ui/features/SafetyCopies.h"
#include "ui/features/TrafficWindow.h"
#include "ui/features/WholeBoxBackup.h"
#include "ui/frame/FrameFeatureHost.h"
#include "ui/site/SitePanel.h"

namespace trevok::ui {

namespace {

constexpr int kRecentCount = 8;
constexpr std::u16string_view kRecentSection = u"RECENT";

std::u16string RecentKey(int n) { return u"File" + Utf8ToUtf16(std::to_string(n + 1)); }

// The letter after a lone '&', or a null character when the text has none.
QChar MnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
        ++i;  // "&&" is a plain '&'
    }
    return {};
}

// Items whose text (a button's caption, a translation) brings no mnemonic get the first letter
// that no other item of the menu uses, so every item can be reached from the keyboard.
void GiveMnemonics(QWidget& menu) {
    const QList<QAction*> actions = menu.actions();
    QString used;
    for (const QAction* a : actions)
        if (const QChar m = MnemonicOf(a->text()); !m.isNull()) used += m;
    for (QAction* a : actions) {
        const QString text = a->text();
        if (a->isSeparator() || text.isEmpty() || !MnemonicOf(text).isNull()) continue;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!text[i].isLetterOrNumber() || used.contains(text[i].toLower())) continue;
            used += text[i].toLower();
            a->setText(text.left(i) + QLatin1Char('&') + text.mid(i));
            break;
        }
    }
}

}  // namespace

TMainFrame::TMainFrame(const std::string& configDirectory)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      form1_(new TForm1(configDirectory)) {
    setObjectName(QStringLiteral("MainFrame"));
    // Menus and status line in the window's font: one face to look up at start, not two.
    setFont(TForm1::WindowFont());
    std::string dir = configDirectory.empty() ? std::string() : configDirectory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    recentFilePath_ = dir + "RECENT.INI";

    // The client area keeps its fixed 762 x 336; the frame grows by the bars only.
    setCentralWidget(form1_);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(form1_->windowTitle());
    connect(form1_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLine"));
    status_->setTextFormat(Qt::PlainText);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(status_, 1);
    noAnswer_.setSingleShot(true);
    noAnswer_.setTimerType(Qt::PreciseTimer);
    connect(&noAnswer_, &QTimer::timeout, this,
            [this] { ShowStatus([this] { return Text(TExtraCaption::NoAnswerYet); }); });

    TProfileFile recentFile;
    // No list that can be read: no recent files, as at the first start.
    static_cast<void>(LoadProfileFile(recentFilePath_, recentFile));
    for (int i = 0; i < kRecentCount; ++i) {
        const std::u16string path = recentFile.GetString(kRecentSection, RecentKey(i), u"", 4096);
        if (!path.empty()) recent_ << QString::fromStdU16String(path);
    }
    BuildMenus();
    // The features, each seeing the window only through its face, in menu order.
    host_ = std::make_unique<TFrameFeatureHost>(*this, *form1_);
    siteMenu_ = new TSiteMenu(*host_, this);
    boxMenu_->addSeparator();
    verify_ = new TBoxVerify(*host_, this);
    safetyCopies_ = new TSafetyCopies(*host_, this);
    wholeBox_ = new TWholeBoxBackup(*host_, this, [this] { return safetyCopies_->Place(); });
    cameraAlign_ = new TCameraAlignItem(*host_, this);
    trafficView_ = new TTrafficView(*host_, this);
    features_ = {siteMenu_, verify_, safetyCopies_, wholeBox_, cameraAlign_, trafficView_};

    // Kept from the open on, made text only when the view opens.
    form1_->Traffic().SetEntrySink([this](const TTraceEntry& e) { trafficLog_.Add(e); });

    TForm1Events events;
    events.captionsApplied = [this] { ApplyCaptions(); };
    events.settingFileUsed = [this](const QString& path) { RememberFile(path); };
    events.connected = [this](const QString& port) {
        ShowWaitingForBox(port);
        host_->StateChanged();
    };
    events.closed = [this] {
        ShowNotConnected();
        host_->StateChanged();
    };
    events.message = [this](const QString& text) { ShowMessage(text); };
    events.lineLost = [this](const QString& port, const QString& why) {
        ShowLineLost(port, why);
        host_->StateChanged();
    };
    events.identified = [this](const QString& port, const TBoxIdentity& identity) {
        ShowIdentified(port, identity);
    };
    events.realTimeToggled = [this](bool) { host_->StateChanged(); };
    form1_->SetEvents(std::move(events));
    ApplyCaptions();
    ShowNotConnected();
    // Texts set after a language switch (an item's state, a rebuilt list) get theirs on opening.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [menu] { GiveMnemonics(*menu); });
}

TMainFrame::~TMainFrame() {
    // The client area goes first, while the frame's menus it may still reach exist.
    form1_->SetEvents({});
    form1_->Traffic().SetEntrySink({});
    // Its undo stack says it emptied while it goes, and the texts it would ask for go with it.
    disconnect(&form1_->History().Stack(), nullptr, this, nullptr);
    delete trafficView_;  // its view listens at the traffic log, a member that goes first
    delete form1_;
}

QString TMainFrame::Text(TExtraCaption id) const {
    return QString::fromStdU16String(form1_->ExtraCaptions().Text(id));
}

// A menu item that stands for a button: same click, same enabled state.
// ownText: the item keeps a text of its own instead of the button's.
QAction* TMainFrame::Mirror(QMenu* menu, QAbstractButton* button, bool ownText) {
    QAction* action = menu->addAction(QString());
    connect(action, &QAction::triggered, button, [button] {
        if (button->isEnabled()) button->click();
    });
    action->setEnabled(button->isEnabled());
    button->installEventFilter(this);
    mirrored_.push_back({action, button, ownText});
    return action;
}

void TMainFrame::BuildMenus() {
    const TMainControls c = FindMainControls(*form1_);
    fileMenu_ = menuBar()->addMenu(QString());
    fileMenu_->setObjectName(QStringLiteral("FileMenu"));
    loadAction_ = Mirror(fileMenu_, c.TntButton2);
    loadAction_->setShortcut(QKeySequence::Open);
    saveAction_ = Mirror(fileMenu_, c.TntButton1);
    saveAction_->setShortcut(QKeySequence::Save);
    recentMenu_ = fileMenu_->addMenu(QString());
    recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
    fileMenu_->addSeparator();
    quitAction_ = fileMenu_->addAction(QString(), this, &QWidget::close);
    quitAction_->setShortcut(QKeySequence::Quit);
    quitAction_->setShortcutContext(Qt::ApplicationShortcut);
    RebuildRecentMenu();

    BuildEditMenu();

    boxMenu_ = menuBar()->addMenu(QString());
    boxMenu_->setObjectName(QStringLiteral("BoxMenu"));
    Mirror(boxMenu_, c.CNTBTN);
    boxMenu_->addSeparator();
    Mirror(boxMenu_, c.ReadBtn);
    Mirror(boxMenu_, c.WriteBtn);
    Mirror(boxMenu_, c.ResetBtn);
    boxMenu_->addSeparator();
    loadProfileAction_ = Mirror(boxMenu_, c.TntButton5, true);
    saveProfileAction_ = Mirror(boxMenu_, c.TntButton6, true);
    // The Connect item says Close while connected, as the button does.
    connect(boxMenu_, &QMenu::aboutToShow, this, [this] { MirrorButtonTexts(); });

    viewMenu_ = menuBar()->addMenu(QString());
    viewMenu_->setObjectName(QStringLiteral("ViewMenu"));
    diagramBox_ = c.ImgOn;
    diagramAction_ = viewMenu_->addAction(QString());
    diagramAction_->setCheckable(true);
    diagramAction_->setChecked(c.ImgOn->isChecked());
    connect(diagramAction_, &QAction::toggled, c.ImgOn, &QCheckBox::setChecked);
    connect(c.ImgOn, &QCheckBox::toggled, diagramAction_, &QAction::setChecked);

    helpMenu_ = menuBar()->addMenu(QString());
    helpMenu_->setObjectName(QStringLiteral("HelpMenu"));
    shortcutsAction_ = helpMenu_->addAction(QString(), this, &TMainFrame::ShowShortcuts);
    shortcutsAction_->setShortcut(QKeySequence::HelpContents);
    languageFilesAction_ = helpMenu_->addAction(QString(), this, &TMainFrame::ShowLanguageFiles);
    helpMenu_->addSeparator();
    aboutAction_ = helpMenu_->addAction(QString(), this, &TMainFrame::ShowAbout);
}

void TMainFrame::BuildEditMenu() {
    editMenu_ = menuBar()->addMenu(QString());
    editMenu_->setObjectName(QStringLiteral("EditMenu"));
    QUndoStack& stack = form1_->History().Stack();
    undoAction_ = editMenu_->addAction(QString(), &stack, &QUndoStack::undo);
    undoAction_->setObjectName(QStringLiteral("UndoAction"));
    undoAction_->setShortcut(QKeySequence::Undo);
    redoAction_ = editMenu_->addAction(QString(), &stack, &QUndoStack::redo);
    redoAction_->setObjectName(QStringLiteral("RedoAction"));
    redoAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Also from the diagram window, which is a window of its own.
    for (QAction* action : {undoAction_, redoAction_})
        action->setShortcutContext(Qt::ApplicationShortcut);
    connect(&stack, &QUndoStack::indexChanged, this, &TMainFrame::UpdateUndoTexts);
    connect(&stack, &QUndoStack::cleanChanged, this, &TMainFrame::UpdateUndoTexts);
    UpdateUndoTexts();
}

void TMainFrame::UpdateUndoTexts() {
    const QUndoStack& stack = form1_->History().Stack();
    undoAction_->setEnabled(stack.canUndo());
    redoAction_->setEnabled(stack.canRedo());
    undoAction_->setText(stack.canUndo() ? Text(TExtraCaption::UndoStep).arg(stack.undoText())
                                         : Text(TExtraCaption::Undo));
    redoAction_->setText(stack.canRedo() ? Text(TExtraCaption::RedoStep).arg(stack.redoText())
                                         : Text(TExtraCaption::Redo));
}

// Every name an undo step can have, in the window's language, always in the same order.
QStringList TMainFrame::StepNames() const {
    QStringList names;
    for (Field f : kAllFields) names << form1_->StepText(f);
    for (TExtraCaption id :
         {TExtraCaption::StepLoadSetting, TExtraCaption::StepRead, TExtraCaption::StepReset})
        names << Text(id);
    for (int n = 1; n <= kOutputCount; ++n)
        names << Text(TExtraCaption::StepTopLeftCorner).arg(n)
              << Text(TExtraCaption::StepTopRightCorner).arg(n);
    return names;
}

// Steps taken before a language switch are named in the new language too.
void TMainFrame::RenameUndoSteps() {
    const QStringList names = StepNames();
    if (!stepNames_.isEmpty() && names != stepNames_) {
        const QUndoStack& stack = form1_->History().Stack();
        for (int i = 0; i < stack.count(); ++i) {
            // The stack hands its steps out read-only; renaming one changes no value.
            auto* step = const_cast<QUndoCommand*>(stack.command(i));
            const qsizetype at = stepNames_.indexOf(step->text());
            if (at >= 0) step->setText(names[at]);
        }
    }
    stepNames_ = names;
}

void TMainFrame::ApplyCaptions() {
    fileMenu_->setTitle(Text(TExtraCaption::MenuFile));
    recentMenu_->setTitle(Text(TExtraCaption::RecentFiles));
    quitAction_->setText(Text(TExtraCaption::Quit));
    editMenu_->setTitle(Text(TExtraCaption::MenuEdit));
    RenameUndoSteps();
    UpdateUndoTexts();
    boxMenu_->setTitle(Text(TExtraCaption::MenuBox));
    viewMenu_->setTitle(Text(TExtraCaption::MenuView));
    helpMenu_->setTitle(Text(TExtraCaption::MenuHelp));
    shortcutsAction_->setText(Text(TExtraCaption::KeyboardShortcuts));
    languageFilesAction_->setText(Text(TExtraCaption::LanguageFiles));
    aboutAction_->setText(Text(TExtraCaption::About));
    if (clearRecentAction_) clearRecentAction_->setText(Text(TExtraCaption::ClearRecent));
    loadProfileAction_->setText(Text(TExtraCaption::LoadProfile));
    saveProfileAction_->setText(Text(TExtraCaption::SaveProfile));
    diagramAction_->setText(diagramBox_->text());
    form1_->PortList().SetOtherPortCaption(Text(TExtraCaption::OtherPort));
    form1_->PortList().SetMissingCaption(Text(TExtraCaption::MissingPort));
    for (IWindowFeature* feature : features_) feature->ApplyCaptions();
    MirrorButtonTexts();
    // The status line in the new language too, whatever it says.
    if (statusText_) status_->setText(statusText_());
}

// Items that stand for a button say what the button says, in the same language.
void TMainFrame::MirrorButtonTexts() {
    for (const TMirroredItem& m : mirrored_)
        if (!m.ownText) m.action->setText(m.button->text());
    GiveMnemonics(*menuBar());
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) GiveMnemonics(*menu);
}

TTrafficWindow& TMainFrame::Traffic() { return trafficView_->Window(); }

QAction& TMainFrame::TrafficAction() { return trafficView_->Action(); }

bool TMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        for (const TMirroredItem& m : mirrored_)
            if (m.button == watched) m.action->setEnabled(m.button->isEnabled());
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFrame::closeEvent(QCloseEvent* event) {
    form1_->HideDiagram();
    QMainWindow::closeEvent(event);
}

void TMainFrame::RememberFile(const QString& path) {
    recent_.removeAll(path);
    recent_.prepend(path);
    while (recent_.size() > kRecentCount) recent_.removeLast();
    SaveRecentFiles();
    RebuildRecentMenu();
}

// All entries in one write of the file.
void TMainFrame::SaveRecentFiles() {
    const bool written = UpdateProfileFile(recentFilePath_, [this](TProfileFile& file) {
        // A path with a line break cannot be kept in the file; it only drops out of the list
        // at the next start.
        for (int i = 0; i < kRecentCount; ++i)
            static_cast<void>(
                file.SetString(kRecentSection, RecentKey(i),
                               i < recent_.size() ? recent_[i].toStdU16String() : u""));
        return true;
    });
    // The menu keeps the list for this run either way.
    if (!written)
        ShowMessage(
            Text(TExtraCaption::FileNotWritten).arg(QString::fromStdString(recentFilePath_)));
}

void TMainFrame::ShowMessage(const QString& text) { statusBar()->showMessage(text, kMessageMs); }

void TMainFrame::RebuildRecentMenu() {
    recentMenu_->clear();
    for (int i = 0; i < recent_.size(); ++i) {
        const QString path = recent_[i];
        // Numbered as usual in such lists; an '&' of the path is shown, not taken as a key.
        const QString text = (i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString()) +
                             QString(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item =
            recentMenu_->addAction(text, this, [this, path] { form1_->LoadSettingFrom(path); });
        item->setData(path);
    }
    recentMenu_->addSeparator();
    clearRecentAction_ = recentMenu_->addAction(Text(TExtraCaption::ClearRecent), this, [this] {
        recent_.clear();
        SaveRecentFiles();
        RebuildRecentMenu();
    });
    clearRecentAction_->setEnabled(!recent_.isEmpty());
    recentMenu_->setEnabled(!recent_.isEmpty());
}

// The text is made again at every language switch.
void TMainFrame::ShowStatus(std::function<QString()> text) {
    statusText_ = std::move(text);
    status_->setText(statusText_());
}

void TMainFrame::ShowNotConnected() {
    noAnswer_.stop();
    ShowStatus([this] { return Text(TExtraCaption::NotConnected); });
}

void TMainFrame::ShowWaitingForBox(const QString& port) {
    identity_ = {};
    ShowStatus([this, port] { return Text(TExtraCaption::WaitingForBox).arg(port); });
    noAnswer_.start(kNoAnswerHintMs);
}

void TMainFrame::ShowIdentified(const QString& port, const TBoxIdentity& identity) {
    identity_ = identity;
    noAnswer_.stop();
    ShowStatus([=, this] {
        return Text(TExtraCaption::Identified)
            .arg(port, QString::number(identity.OutputMode.value_or(0)),
                 QString::number(identity.Resolution.width),
                 QString::number(identity.Resolution.height),
                 QString::number(identity.Model.value_or(0)),
                 Text(identity.SingleOutput ? TExtraCaption::OneOutput
                                            : TExtraCaption::FourOutputs));
    });
}

void TMainFrame::ShowLineLost(const QString& port, const QString& why) {
    noAnswer_.stop();
    ShowStatus([this, port, why] {
        QString text = Text(TExtraCaption::LineLost).arg(port, why);
        // The caption says already that the device went away; the same words once more after
        // it would only repeat them.
        const QString repeated = QStringLiteral(": ") + QString::fromStdString(LostLineText());
        if (why == QString::fromStdString(LostLineText()) && text.endsWith(repeated))
            text.chop(repeated.size());
        return text;
    });
}

void TMainFrame::ShowLanguageFiles() {
    const QString folder = QString::fromStdString(form1_->Language().LanguageFilePath())
                               .section(QLatin1Char('/'), 0, -2);
    QMessageBox box(QMessageBox::Information, windowTitle(),
                    Text(TExtraCaption::LanguageFilesText).arg(folder), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("LanguageFilesBox"));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void TMainFrame::ShowShortcuts() {
    QMessageBox box(QMessageBox::Information, windowTitle(), Text(TExtraCaption::ShortcutsText),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ShortcutsBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TMainFrame::ShowAbout() {
    const QString text =
        Text(TExtraCaption::AboutText)
            .arg(QStringLiteral("trevok-align"), QStringLiteral(TREVOK_VERSION_STRING),
                 QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace trevok::ui
