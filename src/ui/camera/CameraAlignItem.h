#pragma once
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace trevok::ui {

class TForm1;
class TCameraAlignDialog;
class IFeatureHost;

// The Box menu's Align With Camera item and the dialog it opens (made when first opened).
class TCameraAlignItem : public QObject {
public:
    TCameraAlignItem(QMenu& menu, TForm1& form, IFeatureHost& host, QWidget* parent);
    void ApplyCaptions();
    QAction& Action() { return *action_; }
    TCameraAlignDialog& Dialog();

private:
    void Place(QWidget& dialog) const;

    TForm1& form_;
    IFeatureHost& host_;
    QWidget* parent_;
    QAction* action_ = nullptr;
    TCameraAlignDialog* dialog_ = nullptr;
};

}  // namespace trevok::ui
