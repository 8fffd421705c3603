/*
 * Shows error messages in a modal box under one program-wide title, and hooks that box up as the
 * reporter for guarded slots.
 */
#include "ui/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <stdexcept>

#include "device/qt/SlotGuard.h"

namespace trevok::ui {

namespace {
QString& TitleStorage() {
    // Built on first use, and empty until SetApplicationTitle is called.
    static QString title;
    return title;
}
}  // namespace

void SetApplicationTitle(const QString& title) { TitleStorage() = title; }
QString ApplicationTitle() { return TitleStorage(); }

QString ErrorBoxText(const QString& message) {
    // The test is strict, so a message already ending in a full stop gets no second one.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    // File names and platform texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString CurrentExceptionMessage() {
    try {
        // Rethrows to learn the type, so call this only inside a catch handler: with no exception
        // in flight, throw ends the program.
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

void InstallErrorBoxReporter() {
    SetErrorReporter(
        [](const std::string& message) { ShowErrorBox(QString::fromStdString(message)); });
}

}  // namespace trevok::ui
