#pragma once
#include <QWidget>

#include "files/SiteWall.h"

namespace trevok::ui {

// Every placed output of a site at its place on the wall, scaled to fit, with its picture quad
// in the output's colour, so the whole wall is seen at once.
class TWallView : public QWidget {
public:
    explicit TWallView(QWidget* parent = nullptr);
    void SetOutputs(std::vector<TWallOutput> outputs);
    const std::vector<TWallOutput>& Outputs() const { return outputs_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TWallOutput> outputs_;
};

}  // namespace trevok::ui
