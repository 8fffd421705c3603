/*
 * Shows the entries of the traffic log as text and ties that view to a checkable menu item. While
 * the window is shown it holds the log's listener: showing rebuilds the text from the kept entries
 * and then subscribes, hiding or destroying it unsubscribes, so frames arriving at a hidden window
 * cost no text. The item's toggle makes the window on first use and shows or hides it, and an
 * event filter unchecks the item when the window is closed directly.
 */
#include "ui/features/TrafficWindow.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "device/TrafficLog.h"
#include "files/AtomicFile.h"

namespace trevok::ui {

TTrafficWindow::TTrafficWindow(IFeatureHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), log_(host.TrafficLog()) {
    setObjectName(QStringLiteral("TrafficWindow"));
    lines_ = new QPlainTextEdit(this);
    lines_->setObjectName(QStringLiteral("TrafficLines"));
    lines_->setReadOnly(true);
    // Past this count the edit drops lines from the top as new ones are appended. Setting a limit
    // also turns off the edit's undo history.
    lines_->setMaximumBlockCount(kMaxLines);
    lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    clear_ = new QPushButton(this);
    save_ = new QPushButton(this);
    connect(clear_, &QPushButton::clicked, this, [this] {
        // The log has to be emptied along with the edit, or the next showEvent would bring the old
        // lines back.
        log_.Clear();
        lines_->clear();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, save_->text());
        QString error;
        // An empty path means the dialog was cancelled, which is no error.
        if (!path.isEmpty() && !SaveTo(path, error)) host_.ShowError(error);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(clear_);
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lines_, 1);
    layout->addLayout(buttons);
    resize(640, 360);
}

// A window destroyed while visible does not reach hideEvent below, since the override is gone once
// the base destructor runs. The listener captures this, so it has to be dropped here.
TTrafficWindow::~TTrafficWindow() { log_.SetListener({}); }

void TTrafficWindow::SetCaptions(const QString& title, const QString& clear, const QString& save) {
    setWindowTitle(title);
    clear_->setText(clear);
    save_->setText(save);
}

bool TTrafficWindow::SaveTo(const QString& path, QString& error) {
    // The edit's text has no break after its last line, so one is added; an empty view gives a
    // file with a single line break.
    const QByteArray bytes = (lines_->toPlainText() + QLatin1Char('\n')).toUtf8();
    const TStatus written =
        WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), bytes.size()));
    if (!written) error = QString::fromStdString(written.Error().text);
    return written.Ok();
}

void TTrafficWindow::showEvent(QShowEvent* event) {
    // What the log kept while the view was closed, in one piece.
    QStringList all;
    all.reserve(static_cast<qsizetype>(log_.Entries().size()));
    for (const TTraceEntry& e : log_.Entries()) all << QString::fromStdString(FormatTraceEntry(e));
    lines_->setPlainText(all.join(QLatin1Char('\n')));
    lines_->moveCursor(QTextCursor::End);
    log_.SetListener([this](const TTraceEntry& e, bool restarted) {
        // An entry flagged as restarted empties the view first and so becomes its first line.
        if (restarted) lines_->clear();
        lines_->appendPlainText(QString::fromStdString(FormatTraceEntry(e)));
    });
    QWidget::showEvent(event);
}

void TTrafficWindow::hideEvent(QHideEvent* event) {
    log_.SetListener({});
    QWidget::hideEvent(event);
}

TTrafficView::TTrafficView(IFeatureHost& host, QObject* parent) : QObject(parent), host_(host) {
    action_ = host.Menu(TMenuPlace::View).addAction(QString());
    action_->setObjectName(QStringLiteral("TrafficAction"));
    action_->setCheckable(true);
    connect(action_, &QAction::toggled, this, [this](bool on) {
        // Unchecking the item before the window was ever opened must not create it just to hide
        // it.
        if (on || window_) Window().setVisible(on);
    });
}

// The view listens at the log, which may go before the frame's children do.
TTrafficView::~TTrafficView() { delete window_; }

TTrafficWindow& TTrafficView::Window() {
    if (!window_) {
        window_ = new TTrafficWindow(host_, &host_.DialogParent());
        // Caption() uses window_, so it can run only after the assignment above.
        Caption();
        window_->installEventFilter(this);
    }
    return *window_;
}

void TTrafficView::ApplyCaptions() {
    action_->setText(host_.Text(TExtraCaption::Traffic));
    // Before the first opening there is nothing to caption; Window() sets the texts when it makes
    // the window.
    if (window_) Caption();
}

void TTrafficView::Caption() {
    window_->SetCaptions(host_.Text(TExtraCaption::Traffic),
                         host_.Text(TExtraCaption::TrafficClear),
                         host_.Text(TExtraCaption::TrafficSave));
}

bool TTrafficView::eventFilter(QObject* watched, QEvent* event) {
    // Closed by its own title bar: the View item follows.
    if (watched == window_ && event->type() == QEvent::Close) action_->setChecked(false);
    // The base returns false, so the Close event still reaches the window.
    return QObject::eventFilter(watched, event);
}

}  // namespace trevok::ui
