/*
 * Shows the traffic log as text while the window is visible, and can clear it or save it.
 * showEvent rebuilds the text from the log and then registers a listener that appends each new
 * entry; hideEvent and the destructor remove that listener.
 */
#include "ui/TrafficWindow.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "device/TrafficLog.h"
#include "files/AtomicFile.h"
#include "ui/MainWindow.h"

namespace trevok::ui {

TTrafficWindow::TTrafficWindow(TForm1& form, TTrafficLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), log_(log) {
    setObjectName(QStringLiteral("TrafficWindow"));
    lines_ = new QPlainTextEdit(this);
    lines_->setObjectName(QStringLiteral("TrafficLines"));
    lines_->setReadOnly(true);
    // Past this count the text edit drops lines from the top, so a file saved from it is limited
    // in the same way.
    lines_->setMaximumBlockCount(kMaxLines);
    lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    clear_ = new QPushButton(this);
    save_ = new QPushButton(this);
    connect(clear_, &QPushButton::clicked, this, [this] {
        // Clearing the view alone would let the next showEvent bring the old entries back from the
        // log.
        log_.Clear();
        lines_->clear();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, save_->text());
        QString error;
        if (!path.isEmpty() && !SaveTo(path, error)) form_.ErrorBox().Show(error);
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

// The listener captures this and must not outlive the window; the log, held by reference, still
// has to exist here.
TTrafficWindow::~TTrafficWindow() { log_.SetListener({}); }

void TTrafficWindow::SetCaptions(const QString& title, const QString& clear, const QString& save) {
    setWindowTitle(title);
    clear_->setText(clear);
    save_->setText(save);
}

bool TTrafficWindow::SaveTo(const QString& path, QString& error) {
    const QByteArray bytes = (lines_->toPlainText() + QLatin1Char('\n')).toUtf8();
    if (const auto ec = WriteFileAtomically(path.toStdString(),
                                            std::string_view(bytes.constData(), bytes.size()))) {
        error = QStringLiteral("Cannot create file %1: %2")
                    .arg(path, QString::fromStdString(ec.message()));
        return false;
    }
    return true;
}

void TTrafficWindow::showEvent(QShowEvent* event) {
    // What the log kept while the view was closed, in one piece.
    QStringList all;
    all.reserve(static_cast<qsizetype>(log_.Entries().size()));
    for (const TTraceEntry& e : log_.Entries()) all << QString::fromStdString(FormatTraceEntry(e));
    // Replaces the old text, so showing the window again does not double the lines.
    lines_->setPlainText(all.join(QLatin1Char('\n')));
    lines_->moveCursor(QTextCursor::End);
    // Registered after the text is built, so no entry is both in that text and appended. With
    // restarted set, the entry that comes along becomes the first line.
    log_.SetListener([this](const TTraceEntry& e, bool restarted) {
        if (restarted) lines_->clear();
        lines_->appendPlainText(QString::fromStdString(FormatTraceEntry(e)));
    });
    QWidget::showEvent(event);
}

void TTrafficWindow::hideEvent(QHideEvent* event) {
    log_.SetListener({});
    QWidget::hideEvent(event);
}

}  // namespace trevok::ui
