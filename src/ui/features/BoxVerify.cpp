/*
 * Adds the Verify item to the Box menu and runs one verify operation each time it is chosen. Start
 * hands the window's values to the host, the host reports a result, and Finish turns it into text,
 * keeps it and shows it in a message box.
 */
#include "ui/features/BoxVerify.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "operations/IndexOperations.h"

namespace trevok::ui {

TBoxVerify::TBoxVerify(IFeatureHost& host, QObject* parent) : QObject(parent), host_(host) {
    QMenu& box = host.Menu(TMenuPlace::Box);
    action_ = box.addAction(QString(), this, [this] { Start(); });
    action_->setObjectName(QStringLiteral("VerifyAction"));
    auto grey = [this] { action_->setEnabled(host_.BoxReady()); };
    connect(&box, &QMenu::aboutToShow, this, grey);
    // This callback has no context object to disconnect it, so the feature must live as long as
    // the host may call it.
    host.OnStateChange(grey);
    grey();
}

void TBoxVerify::ApplyCaptions() { action_->setText(host_.Text(TExtraCaption::Verify)); }

void TBoxVerify::Start() {
    const int index = host_.SelectedIndex();
    const TStartResult started = host_.Start(
        host_.Text(TExtraCaption::Verify), std::make_unique<TVerifyIndex>(index, host_.Values()),
        [this](const TOperationResult& r) {
            // The box comes after the step that reported the result
            // has returned.
            QTimer::singleShot(0, this, [this, r] { Finish(r); });
        });
    // The host said the refusal in the status line; no earlier result stands for this one.
    if (!started) lastResult_.clear();
}

QString TBoxVerify::ResultText(const TOperationResult& r) const {
    if (!r.Succeeded()) return host_.Text(TExtraCaption::VerifyFailed).arg(r.Index);
    // A successful result must carry at least one index record, as front() needs one.
    const auto& diff = r.Indices.front().Differences;
    if (diff.empty()) return host_.Text(TExtraCaption::VerifySame).arg(r.Index);
    QString table = host_.Text(TExtraCaption::VerifyDifferent).arg(diff.size()).arg(r.Index) +
                    QStringLiteral("\n\n%1 %2 %3\n")
                        .arg(QStringLiteral("Field"), -6)
                        .arg(QStringLiteral("Window"), 7)
                        .arg(QStringLiteral("Box"), 7);
    // Names are padded right to 6 characters and numbers left to 7, so 1920 gets three leading
    // spaces and stands under its heading.
    for (const TFieldDifference& d : diff)
        table += QStringLiteral("%1 %2 %3\n")
                     .arg(QString::fromLatin1(FieldName(d.field).data(),
                                              static_cast<int>(FieldName(d.field).size())),
                          -6)
                     .arg(d.expected, 7)
                     .arg(d.box, 7);
    return table;
}

void TBoxVerify::Finish(const TOperationResult& r) {
    // Stored before the box opens, so LastResult already holds the new text while exec waits.
    lastResult_ = ResultText(r);
    QWidget& parent = host_.DialogParent();
    QMessageBox box(r.Succeeded() ? QMessageBox::Information : QMessageBox::Warning,
                    parent.windowTitle(), lastResult_, QMessageBox::Ok, &parent);
    box.setObjectName(QStringLiteral("VerifyBox"));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The table is aligned with spaces, so its columns line up only in a fixed-width font; the
    // style hint steers the fallback.
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    box.setFont(mono);
    box.exec();
}

}  // namespace trevok::ui
