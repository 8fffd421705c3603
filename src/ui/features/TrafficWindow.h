#pragma once
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "ui/features/FeatureHost.h"

class QAction;

namespace trevok {
class TTrafficLog;
}

namespace trevok::ui {

// View > Traffic: every frame sent and received since connect, with the time since connect,
// the direction, the frame as text and what it means; newest at the bottom, the last 10,000
// lines kept. The frames are kept as bytes in the log and made text only while it is open.
class TTrafficWindow : public QWidget {
public:
    static constexpr int kMaxLines = 10000;

    TTrafficWindow(IFeatureHost& host, QWidget* parent);
    ~TTrafficWindow() override;

    QPlainTextEdit& Lines() { return *lines_; }
    QPushButton& ClearButton() { return *clear_; }
    QPushButton& SaveButton() { return *save_; }
    void SetCaptions(const QString& title, const QString& clear, const QString& save);
    // Writes the lines to path in one piece; false with the reason in error.
    bool SaveTo(const QString& path, QString& error);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    IFeatureHost& host_;
    TTrafficLog& log_;
    QPlainTextEdit* lines_;
    QPushButton* clear_;
    QPushButton* save_;
};

// The View menu's Traffic item and the view it opens, made when first opened: a closed view
// costs nothing, not even at start-up.
class TTrafficView : public QObject, public IWindowFeature {
public:
    TTrafficView(IFeatureHost& host, QObject* parent);
    ~TTrafficView() override;
    void ApplyCaptions() override;
    QAction& Action() { return *action_; }
    TTrafficWindow& Window();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Caption();

    IFeatureHost& host_;
    QAction* action_ = nullptr;
    TTrafficWindow* window_ = nullptr;
};

}  // namespace trevok::ui
