#include "ui/site/SitePanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QThread>
#include <QTime>
#include <QVBoxLayout>

#include "cli/CliSession.h"
#include "ui/classic/MainWindow.h"
#include "ui/classic/MainWindowLayout.h"
#include "ui/frame/AccessibleRoles.h"
#include "ui/frame/MainFrame.h"

namespace trevok::ui {

namespace {

enum Column { kBox, kPort, kState, kLastCheck, kProgress, kColumns };

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TSitePanel::TSitePanel(TMainFrame& frame)
    : QWidget(&frame,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      frame_(frame) {
    setObjectName(QStringLiteral("SitePanel"));
    setFont(frame.font());
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("SiteTitle"));
    title_->setTextFormat(Qt::PlainText);
    layout->addWidget(title_);

    boxes_ = new QTableWidget(0, kColumns, this);
    boxes_->setObjectName(QStringLiteral("SiteBoxes"));
    boxes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    boxes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    boxes_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the buttons; the arrows move between its rows.
    boxes_->setTabKeyNavigation(false);
    boxes_->verticalHeader()->hide();
    boxes_->horizontalHeader()->setStretchLastSection(true);
    connect(boxes_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ConnectBox(row); });
    layout->addWidget(boxes_, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, auto onClick) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, onClick);
        buttons->addWidget(b);
        return b;
    };
    check_ = button("SiteCheck", [this] { Run(cli::SiteAction::Check); });
    push_ = button("SitePush", [this] { Run(cli::SiteAction::Push); });
    pull_ = button("SitePull", [this] { Run(cli::SiteAction::Pull); });
    diff_ = button("SiteDiff", [this] { Run(cli::SiteAction::Diff); });
    buttons->addStretch(1);
    save_ = button("SiteSave", [this] { SaveSite(); });
    layout->addLayout(buttons);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("SiteMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ExposeAsStatus(*message_);
    layout->addWidget(message_);

    wall_ = new TWallView(this);
    layout->addWidget(wall_, 1);
    resize(560, 520);
    ExposeAsWindow(*this);
    // Esc closes the panel as it closes a dialog (closeEvent keeps it while boxes run).
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    ApplyCaptions();
    UpdateButtons();
}

TSitePanel::~TSitePanel() { WaitForBoxes(); }

QString TSitePanel::Text(TSiteCaption id) const {
    return QString::fromStdU16String(captions_.Text(id));
}

void TSitePanel::ApplyCaptions() {
    captions_.Load(frame_.Form1().Language());
    setWindowTitle(Text(TSiteCaption::PanelTitle).arg(Q(site_.name)));
    // The table of boxes, for a screen reader, by the site it lists.
    boxes_->setAccessibleName(windowTitle());
    title_->setText(path_);
    check_->setText(Text(TSiteCaption::Check));
    push_->setText(Text(TSiteCaption::Push));
    pull_->setText(Text(TSiteCaption::Pull));
    diff_->setText(Text(TSiteCaption::Diff));
    save_->setText(Text(TSiteCaption::SaveSite));
    boxes_->setHorizontalHeaderLabels(
        {Text(TSiteCaption::ColumnBox), Text(TSiteCaption::ColumnPort),
         Text(TSiteCaption::ColumnState), Text(TSiteCaption::ColumnLastCheck),
         Text(TSiteCaption::ColumnProgress)});
}

QPushButton& TSitePanel::Button(cli::SiteAction action) {
    switch (action) {
        case cli::SiteAction::Check: return *check_;
        case cli::SiteAction::Push: return *push_;
        case cli::SiteAction::Pull: return *pull_;
        case cli::SiteAction::Diff: break;
    }
    return *diff_;
}

bool TSitePanel::OpenSite(const QString& path) {
    if (Running()) return false;
    TSite site;
    std::string problem;
    try {
        site = ReadSiteFile(path.toStdString());
        std::vector<const TSiteBox*> all;
        for (const TSiteBox& b : site.boxes) all.push_back(&b);
        problem = cli::SitePortProblem(all);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (!problem.empty()) {
        message_->setText(Text(TSiteCaption::CannotOpenSite).arg(Q(problem)));
        return false;
    }
    site_ = std::move(site);
    path_ = path;
    connectedBox_.reset();
    message_->clear();
    Fill();
    ApplyCaptions();
    UpdateButtons();
    return true;
}

void TSitePanel::Fill() {
    boxes_->setRowCount(static_cast<int>(site_.boxes.size()));
    for (int row = 0; row < boxes_->rowCount(); ++row) {
        const TSiteBox& box = site_.boxes[static_cast<std::size_t>(row)];
        SetCell(row, kBox, Q(box.name));
        SetCell(row, kPort, Q(box.port));
        for (int column : {kState, kLastCheck, kProgress}) SetCell(row, column, QString());
    }
    boxes_->resizeColumnsToContents();
    wall_->SetOutputs(WallOutputs(site_));
}

void TSitePanel::SetCell(int row, int column, const QString& text) {
    auto* item = boxes_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        boxes_->setItem(row, column, item);
    }
    item->setText(text);
}

void TSitePanel::UpdateButtons() {
    const bool idle = !Running() && !site_.boxes.empty();
    for (QPushButton* b : {check_, push_, pull_, diff_}) b->setEnabled(idle);
    save_->setEnabled(!Running() && connectedBox_.has_value());
}

bool TSitePanel::Run(cli::SiteAction action) {
    if (Running() || site_.boxes.empty()) return false;
    // One line to a box at a time: the panel opens each box itself.
    if (frame_.Form1().Link().IsOpen()) {
        message_->setText(Text(TSiteCaption::CloseConnectionFirst));
        return false;
    }
    message_->clear();
    WaitForBoxes();
    pulled_.clear();
    for (int row = 0; row < static_cast<int>(site_.boxes.size()); ++row) {
        const TSiteBox box = site_.boxes[static_cast<std::size_t>(row)];
        SetCell(row, kProgress, QString());
        std::unique_ptr<QThread> thread(QThread::create([this, row, action, box] {
            const auto progress = [this, row](const std::string& line) {
                mailbox_.Post([this, row, text = Q(line)] { SetCell(row, kProgress, text); });
            };
            const cli::TSiteBoxOutcome r =
                cli::RunSiteBox(action, box, cli::SiteRunIndices(box, {}), false, progress);
            mailbox_.Post([this, row, action, r] { BoxDone(row, action, r); });
        }));
        thread->start();
        threads_.push_back(std::move(thread));
        ++running_;
    }
    UpdateButtons();
    return true;
}

void TSitePanel::BoxDone(int row, cli::SiteAction action, const cli::TSiteBoxOutcome& r) {
    const TSiteBox& box = site_.boxes[static_cast<std::size_t>(row)];
    if (!r.identity) {
        SetCell(row, kState, Text(TSiteCaption::NotAnswering).arg(Q(r.error)));
    } else if (r.identityMatches) {
        SetCell(row, kState, Text(TSiteCaption::AsExpected));
    } else {
        QString what;
        for (const auto& d : cli::IdentityDifferences(box, *r.identity))
            what += (what.isEmpty() ? "" : "; ") + Q(cli::SiteDifferenceText(d));
        SetCell(row, kState, Text(TSiteCaption::NotAsExpected).arg(what));
    }
    SetCell(row, kLastCheck, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    QString last;
    if (!r.error.empty())
        last = Q(r.error);
    else if (!r.differences.empty())
        last = Text(TSiteCaption::FieldsDiffer).arg(r.differences.size());
    else if (action == cli::SiteAction::Diff || action == cli::SiteAction::Push)
        last = Text(TSiteCaption::AsTheSiteSays);
    if (!last.isEmpty()) SetCell(row, kProgress, last);
    QString lines = message_->text();
    for (const auto& d : r.differences)
        lines += (lines.isEmpty() ? "" : "\n") + Q(box.name + ": " + cli::SiteDifferenceText(d));
    message_->setText(lines);
    if (action == cli::SiteAction::Pull && r.status == cli::kExitDone)
        pulled_.emplace_back(box.name, r.pulled);
    if (--running_ == 0) AllDone(action);
}

void TSitePanel::AllDone(cli::SiteAction action) {
    if (action == cli::SiteAction::Pull && !pulled_.empty()) {
        for (const auto& [name, indices] : pulled_)
            for (TSiteBox& box : site_.boxes)
                if (box.name == name)
                    for (const auto& [index, values] : indices)
                        SetSiteIndexValues(box, index, values);
        try {
            SaveSiteFile(path_.toStdString(), site_);
        } catch (const std::exception& e) {
            message_->setText(Q(e.what()));
        }
        wall_->SetOutputs(WallOutputs(site_));
    }
    UpdateButtons();
}

void TSitePanel::WaitForBoxes() {
    for (auto& t : threads_) t->wait();
    mailbox_.Settle();
    threads_.clear();
}

void TSitePanel::ConnectBox(int row) {
    if (Running() || row < 0 || row >= static_cast<int>(site_.boxes.size())) return;
    const TSiteBox& box = site_.boxes[static_cast<std::size_t>(row)];
    TForm1& form = frame_.Form1();
    QPushButton* connectButton = form.Controls().CNTBTN;
    // Connect is Close while a port is open.
    if (form.Link().IsOpen()) connectButton->click();
    if (form.Link().IsOpen()) return;
    form.PortList().AddGivenPort(Q(box.port));
    connectButton->click();
    connectedBox_ = box.name;
    UpdateButtons();
}

bool TSitePanel::SaveSite() {
    TSiteBox* box = nullptr;
    for (TSiteBox& b : site_.boxes)
        if (connectedBox_ && b.name == *connectedBox_) box = &b;
    if (!box || Running()) {
        message_->setText(Text(TSiteCaption::SaveSiteNeedsBox));
        return false;
    }
    const TAlignSetting& setting = frame_.Form1().Setting();
    const int index = setting.IndexLetter - 'A' + 1;
    const TFieldValues values = SnapshotValues(setting);
    TSite changed = site_;
    for (TSiteBox& b : changed.boxes)
        if (b.name == box->name) SetSiteIndexValues(b, index, values);
    try {
        SaveSiteFile(path_.toStdString(), changed);
    } catch (const std::exception& e) {
        message_->setText(Q(e.what()));
        return false;
    }
    site_ = std::move(changed);
    wall_->SetOutputs(WallOutputs(site_));
    message_->setText(Text(TSiteCaption::SavedIndex).arg(index).arg(Q(*connectedBox_)).arg(path_));
    return true;
}

void TSitePanel::closeEvent(QCloseEvent* event) {
    // The boxes' threads report into this panel; a run ends on its own within its time-outs.
    if (Running()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

TSiteMenu::TSiteMenu(TMainFrame& frame) : QObject(&frame), frame_(frame) {
    // Beside the setting files, above Quit.
    QMenu& menu = frame.FileMenu();
    const auto items = menu.actions();
    action_ = new QAction(&menu);
    menu.insertAction(items.size() >= 2 ? items[items.size() - 2] : nullptr, action_);
    action_->setObjectName(QStringLiteral("OpenSiteAction"));
    connect(action_, &QAction::triggered, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(&frame_, action_->text().remove(QLatin1Char('&')),
                                         QString(), QStringLiteral("Site (*.json);;* (*)"));
        if (path.isEmpty()) return;
        TSitePanel& panel = Panel();
        panel.OpenSite(path);
        panel.show();
        panel.raise();
    });
    ApplyCaptions();
}

TSitePanel& TSiteMenu::Panel() {
    if (!panel_) {
        panel_ = new TSitePanel(frame_);
        panel_->move(frame_.frameGeometry().topRight() + QPoint(8, 0));
    }
    return *panel_;
}

void TSiteMenu::ApplyCaptions() {
    captions_.Load(frame_.Form1().Language());
    action_->setText(QString::fromStdU16String(captions_.Text(TSiteCaption::OpenSite)));
    if (panel_) panel_->ApplyCaptions();
}

}  // namespace trevok::ui
