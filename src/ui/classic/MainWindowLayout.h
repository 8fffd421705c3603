#pragma once
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <array>
#include <functional>
#include <vector>

#include "setting/AlignSetting.h"
#include "setting/Field.h"
#include "ui/classic/CaptionedWidgets.h"

namespace trevok::ui {

// Every control of the main window, built once from the layout tables.
struct TMainControls {
    std::array<QScrollBar*, kFieldCount> bars{};
    std::array<QLineEdit*, kFieldCount> edits{};     // null for WRH, WRV, LR
    std::array<QLabel*, kFieldCount> valueLabels{};  // WRHVal, WRVVal, LRVal only
    std::array<TTntCheckBox*, kOutputCount> shiftModes{};
    std::array<TTntRadioButton*, kMemoryIndexCount> indexButtons{};  // by tag: 'A' + tag
    std::array<QRadioButton*, 5> profileButtons{};                   // by tag: '0' + tag
    TTntButton* ReadBtn = nullptr;
    TTntButton* WriteBtn = nullptr;
    TTntButton* CNTBTN = nullptr;
    TTntButton* ResetBtn = nullptr;
    TTntButton* TntButton1 = nullptr;  // save setting
    TTntButton* TntButton2 = nullptr;  // load setting
    TTntButton* TntButton5 = nullptr;  // profile load
    TTntButton* TntButton6 = nullptr;  // profile save
    TTntCheckBox* ImgOn = nullptr;
    TTntCheckBox* RealTimeMode = nullptr;
    QComboBox* UIComboBox = nullptr;
    QComboBox* ComComboBox1 = nullptr;
    QFrame* StatusPanel = nullptr;
    TTntLabel* Msglabel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    std::array<QGroupBox*, kOutputCount> outputGroups{};   // TntGroupBox1 to 4
    std::array<QLabel*, 2 * kOutputCount> cornerTitles{};  // top-left, top-right per output
    // In creation order, as the caption walk visits them.
    std::vector<QObject*> components;
};

inline constexpr int kMainClientWidth = 762;
inline constexpr int kMainClientHeight = 336;

// Creates the controls as children of form, in the window's design order.
TMainControls BuildMainControls(QWidget* form);

// The controls of a client area built by BuildMainControls, found by their object names (for
// the frame's menu items that stand for buttons, tools and tests; the window hands out none).
// components stays empty. std::invalid_argument names a control that is not there.
TMainControls FindMainControls(const QWidget& form);

// The outputs' colours and the corner titles' black, for the application's palette: on a dark
// one the titles take its text colour and the outputs a lighter tone.
void ApplyOutputColours(const TMainControls& c);

// Names for screen readers from the captions the controls show: a bar and its field are named
// after their value ("TV1 top-left X"), not after their group alone.
void NameControls(const TMainControls& c, const std::function<QString(Field)>& fieldName,
                  const QString& portList, const QString& languageList);

}  // namespace trevok::ui
