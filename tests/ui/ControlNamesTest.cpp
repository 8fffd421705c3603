// The core names the window's controls by their object names: every name it may use
// must be a control of the window, and a name the window lacks must not pass unnoticed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "UiTestSupport.h"
#include "setting/ControlNames.h"
#include "ui/classic/WidgetAdapters.h"

namespace trevok::ui::testing {
namespace {

QString ToQString(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

TEST(ControlNames, EveryNameTheCoreMayUseIsOneControlOfTheWindow) {
    WindowRig rig;
    for (std::string_view name : control::kAll)
        EXPECT_EQ(rig.form->findChildren<QWidget*>(ToQString(name)).size(), 1) << name;
}

TEST(ControlNames, TheWindowRefusesANameItDoesNotHave) {
    WindowRig rig;
    TControlStates states(rig.form.get());
    TEditorView editorView(rig.form.get(), rig.C());
    for (IControlStates* adapter :
         {static_cast<IControlStates*>(&states), static_cast<IControlStates*>(&editorView)}) {
        // Misspelt, a label's name the core has no business with, wrong case.
        for (const char* name : {"TLX5Bar", "ReadButton", "readbtn"}) {
            try {
                adapter->SetEnabled(name, false);
                ADD_FAILURE() << "no error for " << name;
            } catch (const std::invalid_argument& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr(name));
            }
        }
        adapter->SetEnabled(control::ReadBtn, false);
        EXPECT_FALSE(rig.C().ReadBtn->isEnabled());
        adapter->SetEnabled(control::ReadBtn, true);
        EXPECT_TRUE(rig.C().ReadBtn->isEnabled());
    }
}

}  // namespace
}  // namespace trevok::ui::testing
