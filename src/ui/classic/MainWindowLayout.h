#pragma once
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <array>
#include <vector>

#include "setting/Field.h"
#include "ui/classic/CaptionedWidgets.h"

namespace trevok::ui {

// Every control of the main window, built once from the layout tables.
struct TMainControls {
    std::array<QScrollBar*, kFieldCount> bars{};
    std::array<QLineEdit*, kFieldCount> edits{};     // null for WRH, WRV, LR
    std::array<QLabel*, kFieldCount> valueLabels{};  // WRHVal, WRVVal, LRVal only
    std::array<TTntCheckBox*, kOutputCount> shiftModes{};
    std::array<TTntRadioButton*, 10> indexButtons{};  // by tag: 'A' + tag
    std::array<QRadioButton*, 5> profileButtons{};    // by tag: '0' + tag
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
    // In creation order, as the caption walk visits them.
    std::vector<QObject*> components;
};

inline constexpr int kMainClientWidth = 762;
inline constexpr int kMainClientHeight = 336;

// Creates the controls as children of form, in the window's design order.
TMainControls BuildMainControls(QWidget* form);

}  // namespace trevok::ui
