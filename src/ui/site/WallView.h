#pragma once
#include <QWidget>
#include <map>
#include <string>

#include "files/SiteWall.h"

namespace trevok::ui {

// What the last run found a box to be.
enum class TWallMark { Unknown, Same, Differs, Silent };

// Every placed output of a site at its place on the wall, scaled to fit, with its picture quad
// in the output's colour, so the whole wall is seen at once. Once a run has found what a box
// holds, that is drawn, with the file's quad as a faint outline beside it; a box that differs
// or does not answer is marked.
class TWallView : public QWidget {
public:
    explicit TWallView(QWidget* parent = nullptr);
    // file: the site file's outputs; held: those of the boxes whose values a run brought back.
    void SetOutputs(std::vector<TWallOutput> file, std::vector<TWallOutput> held = {},
                    std::map<std::string, TWallMark> marks = {});
    void SetMarkTexts(const QString& differs, const QString& silent);
    const std::vector<TWallOutput>& Outputs() const { return outputs_; }
    const std::vector<TWallOutput>& Held() const { return held_; }
    TWallMark Mark(const std::string& box) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TWallOutput> outputs_;
    std::vector<TWallOutput> held_;
    std::map<std::string, TWallMark> marks_;
    QString differs_, silent_;
};

}  // namespace trevok::ui
