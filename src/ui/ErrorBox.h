#pragma once
#include <QString>

class QWidget;

namespace trevok::ui {

// The application title: heads the error boxes and names the task-bar entry.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// The text the error box shows for a message: a full stop is added when the last
// character sorts after '.', so "Cannot open file x.QLX" ends in a stop and "Oops!" not.
QString ErrorBoxText(const QString& message);

// Shows the message in a modal box headed by the application title, with an error
// icon and OK; returns when it is closed.
void ShowErrorBox(const QString& message);

// Makes the error box the reporter of every guarded slot.
void InstallErrorBoxReporter();

// The message of the exception being handled (empty for one of no known kind).
QString CurrentExceptionMessage();

}  // namespace trevok::ui
