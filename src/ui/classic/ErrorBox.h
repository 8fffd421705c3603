#pragma once
#include <QString>
#include <utility>

namespace trevok::ui {

// The program's error box: modal, with an error icon and OK, over the active window,
// headed by the title its owner gave it.
class TErrorBox {
public:
    explicit TErrorBox(QString title) : title_(std::move(title)) {}
    const QString& Title() const { return title_; }
    // Returns when the box is closed.
    void Show(const QString& message) const;

private:
    QString title_;
};

// The text the error box shows for a message: a full stop is added when the last
// character sorts after '.', so "Cannot open file x.QLX" ends in a stop and "Oops!" not.
QString ErrorBoxText(const QString& message);

// The message of the exception being handled (empty for one of no known kind).
QString CurrentExceptionMessage();

}  // namespace trevok::ui
