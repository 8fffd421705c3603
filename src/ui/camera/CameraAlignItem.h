#pragma once
#include <QObject>

#include "ui/features/FeatureHost.h"

class QAction;
class QWidget;

namespace trevok::ui {

class TCameraAlignDialog;

// The Box menu's Align With Camera item and the dialog it opens (made when first opened).
class TCameraAlignItem : public QObject, public IWindowFeature {
public:
    TCameraAlignItem(IFeatureHost& host, QWidget* parent);
    void ApplyCaptions() override;
    QAction& Action() { return *action_; }
    TCameraAlignDialog& Dialog();

private:
    void Place(QWidget& dialog) const;

    IFeatureHost& host_;
    QWidget* parent_;
    QAction* action_ = nullptr;
    TCameraAlignDialog* dialog_ = nullptr;
};

}  // namespace trevok::ui
