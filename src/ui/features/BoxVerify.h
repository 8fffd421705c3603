#pragma once
#include <QObject>
#include <QString>

#include "ui/features/FeatureHost.h"

class QAction;

namespace trevok::ui {

// Box > Verify: reads the selected index back and shows which values differ between the
// window and the box. The window keeps its own values, and no undo step is made.
class TBoxVerify : public QObject, public IWindowFeature {
public:
    TBoxVerify(IFeatureHost& host, QObject* parent);

    QAction& Action() { return *action_; }
    void Start();
    // The text of the last result shown ("" before the first).
    const QString& LastResult() const { return lastResult_; }
    void ApplyCaptions() override;

private:
    void Finish(const TOperationResult& result);
    QString ResultText(const TOperationResult& result) const;

    IFeatureHost& host_;
    QAction* action_ = nullptr;
    QString lastResult_;
};

}  // namespace trevok::ui
