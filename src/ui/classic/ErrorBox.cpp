/*
 * Shows a message in a modal error box after rounding off its punctuation, and turns the exception
 * in flight into such a message.
 */
#include "ui/classic/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <stdexcept>

namespace trevok::ui {

QString ErrorBoxText(const QString& message) {
    // The empty test must come first, because back() needs a character.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void TErrorBox::Show(const QString& message) const {
    QMessageBox box(QMessageBox::Critical, title_, ErrorBoxText(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    // File names and platform texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Call it only inside a catch handler: the bare throw rethrows the current exception to learn its
// type, and with none active it ends the program.
QString CurrentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

}  // namespace trevok::ui
