/*
 * Runs the main window with its real widgets and checks what a user would meet: start values,
 * geometry, captions, language change, locking, keyboard handling, message boxes and colours.
 * Tests that need a window build a WindowRig, reach the controls through C() and the model through
 * form->Setting(), act on one side and read the result on the other. Signals that Qt leaves out
 * when code changes a widget are emitted by hand, and effects that arrive through the event loop
 * are awaited with WaitUntil. A call that opens a message box blocks until the box closes, so the
 * helper that answers it must exist before the call.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

#include "UiTestSupport.h"
#include "i18n/VersionSuffix.h"
#include "support/StepFixture.h"
#include "trevok_version.h"
#include "ui/classic/ErrorBox.h"
#include "ui/diagram/DiagramWindow.h"

namespace trevok::ui::testing {
namespace {

// Not meant for each field: LR, for one, shows its value in the label LRVal. The tests here ask
// for the edits of corner fields, WPH, WPV and LT.
QLineEdit* EditOf(const WindowRig& rig, Field f) {
    return rig.C().edits[static_cast<std::size_t>(ToIndex(f))];
}
// Unlike the edits, a bar is expected for each field in kAllFields;
// BarsHaveTheFieldsRangesAndStepByOne checks that none is null.
QScrollBar* BarOf(const WindowRig& rig, Field f) {
    return rig.C().bars[static_cast<std::size_t>(ToIndex(f))];
}

TEST(MainWindow, StartState) {
    WindowRig rig;
    const TMainControls& c = rig.C();
    // Outputs count from 1 while the control arrays count from 0, hence the n - 1 for the shift
    // mode boxes below.
    for (int n = 1; n <= kOutputCount; ++n) {
        for (int slot = 0; slot < 4; ++slot) {
            const Field f = CornerField(n, slot);
            const QString expected = slot == 2 ? "1920" : "0";
            EXPECT_EQ(EditOf(rig, f)->text(), expected) << FieldName(f);
            EXPECT_EQ(BarOf(rig, f)->value(), expected.toInt()) << FieldName(f);
            // alignment() also carries the vertical flag, so the horizontal part is masked out
            // before the comparison.
            EXPECT_EQ(EditOf(rig, f)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        }
        EXPECT_FALSE(c.shiftModes[static_cast<std::size_t>(n - 1)]->isChecked());
    }
    EXPECT_EQ(EditOf(rig, Field::WPH)->text(), "50");
    EXPECT_EQ(EditOf(rig, Field::WPV)->text(), "50");
    EXPECT_EQ(EditOf(rig, Field::WPV)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(EditOf(rig, Field::LT)->text(), "0");
    EXPECT_EQ(EditOf(rig, Field::LT)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(rig.form->findChild<QLabel*>("WRHVal")->text(), "100");
    EXPECT_EQ(rig.form->findChild<QLabel*>("WRVVal")->text(), "100");
    EXPECT_EQ(rig.form->findChild<QLabel*>("LRVal")->text(), "0");

    EXPECT_FALSE(c.ImgOn->isChecked());
    EXPECT_FALSE(c.RealTimeMode->isChecked());
    EXPECT_TRUE(c.indexButtons[0]->isChecked());
    EXPECT_EQ(c.indexButtons[0]->objectName(), "TntRadioButton1");
    EXPECT_TRUE(c.profileButtons[0]->isChecked());
    EXPECT_EQ(c.profileButtons[0]->objectName(), "RadioButton6");
    // isHidden() tells the panel's own state. isVisible() would also be false just because the
    // form around it is not on the screen.
    EXPECT_TRUE(c.StatusPanel->isHidden());
    EXPECT_EQ(c.StatusPanel->pos(), QPoint(8, 140));
    // Shown, the panel covers the lower output groups and the warp groups.
    c.StatusPanel->show();
    // childAt() returns the innermost widget at a point, which may be a child of the panel. (400,
    // 200) on the form is (392, 60) in the panel and so falls on ProgressBar1, which spans y 48 to
    // 64 there; (20, 150) hits the panel itself. Both count as covered.
    for (QPoint p : {QPoint(20, 150), QPoint(400, 200), QPoint(630, 240)}) {
        const QWidget* top = rig.form->childAt(p);
        EXPECT_TRUE(top == c.StatusPanel || c.StatusPanel->isAncestorOf(top))
            << p.x() << "," << p.y();
    }
    c.StatusPanel->hide();
    EXPECT_FALSE(rig.form->Timer1().IsActive());
    EXPECT_FALSE(rig.form->Link().IsOpen());
    EXPECT_EQ(c.CNTBTN->text(), "Connect");
    EXPECT_EQ(c.CNTBTN->HelpContext(), 12);
    EXPECT_TRUE(rig.form->Form2().isHidden());
    // Counted from the end, because the entries before these two depend on the ports of the
    // machine.
    EXPECT_EQ(c.ComComboBox1->itemText(c.ComComboBox1->count() - 2), "Simulator");
    EXPECT_EQ(c.ComComboBox1->itemText(c.ComComboBox1->count() - 1), "Other port...");
    EXPECT_GE(c.ComComboBox1->currentIndex(), 0);

    // Fixed frame: no resizing, no maximise button.
    EXPECT_EQ(rig.form->minimumSize(), QSize(762, 336));
    EXPECT_EQ(rig.form->maximumSize(), QSize(762, 336));
    EXPECT_FALSE(rig.form->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// Expected place of one control. The rectangle is relative to the direct parent, as
// QWidget::geometry() reports it, and parent is that widget's object name.
struct Place {
    const char* name;
    const char* className;
    const char* parent;
    QRect rect;
};

TEST(MainWindow, ControlsStandWhereTheLayoutPutsThem) {
    // A control moved to another group needs a new parent and a new rectangle here, since the same
    // spot on the form has other coordinates inside another box.
    static const Place kPlaces[] = {
        {"TntGroupBox1", "TTntGroupBox", "Form1", {4, 1, 318, 108}},
        {"TntGroupBox2", "TTntGroupBox", "Form1", {326, 1, 318, 108}},
        {"TntGroupBox3", "TTntGroupBox", "Form1", {4, 107, 318, 108}},
        {"TntGroupBox4", "TTntGroupBox", "Form1", {326, 107, 318, 108}},
        {"TntGroupBox5", "TTntGroupBox", "Form1", {4, 215, 318, 40}},
        {"TntGroupBox6", "TTntGroupBox", "Form1", {326, 215, 318, 40}},
        {"TntGroupBox8", "TTntGroupBox", "Form1", {4, 254, 158, 40}},
        {"TntGroupBox9", "TTntGroupBox", "Form1", {4, 293, 158, 40}},
        {"GroupBox9", "QGroupBox", "Form1", {164, 254, 481, 78}},
        {"GroupBox11", "QGroupBox", "Form1", {647, 1, 111, 37}},
        {"GroupBox10", "QGroupBox", "Form1", {647, 35, 111, 60}},
        {"GroupBox13", "QGroupBox", "Form1", {647, 94, 111, 44}},
        {"GroupBox12", "QGroupBox", "Form1", {647, 136, 111, 89}},
        {"TntGroupBox7", "TTntGroupBox", "Form1", {647, 225, 111, 106}},
        {"StatusPanel", "QFrame", "Form1", {8, 140, 633, 105}},
        // One output group in full, the others by a few controls.
        {"TntStaticText2", "TTntStaticText", "TntGroupBox1", {12, 14, 81, 17}},
        {"Bevel1", "QFrame", "TntGroupBox1", {4, 21, 152, 67}},
        {"Label1", "QLabel", "TntGroupBox1", {7, 41, 17, 13}},
        {"TLX1Edit", "QLineEdit", "TntGroupBox1", {24, 38, 34, 17}},
        {"TLX1Bar", "QScrollBar", "TntGroupBox1", {61, 38, 90, 17}},
        {"Label2", "QLabel", "TntGroupBox1", {7, 64, 17, 13}},
        {"TLY1Edit", "QLineEdit", "TntGroupBox1", {24, 62, 34, 17}},
        {"TLY1Bar", "QScrollBar", "TntGroupBox1", {61, 62, 90, 17}},
        {"TntStaticText3", "TTntStaticText", "TntGroupBox1", {166, 14, 81, 17}},
        {"Bevel9", "QFrame", "TntGroupBox1", {158, 21, 152, 67}},
        {"Label24", "QLabel", "TntGroupBox1", {163, 38, 17, 13}},
        {"TRX1Edit", "QLineEdit", "TntGroupBox1", {179, 38, 34, 17}},
        {"TRX1Bar", "QScrollBar", "TntGroupBox1", {216, 38, 90, 17}},
        {"Label23", "QLabel", "TntGroupBox1", {163, 62, 17, 13}},
        {"TRY1Edit", "QLineEdit", "TntGroupBox1", {179, 62, 34, 17}},
        {"TRY1Bar", "QScrollBar", "TntGroupBox1", {216, 62, 90, 17}},
        {"TV1ShiftMode", "TTntCheckBox", "TntGroupBox1", {6, 88, 136, 17}},
        {"TntStaticText4", "TTntStaticText", "TntGroupBox2", {166, 14, 81, 17}},
        {"TLY3Bar", "QScrollBar", "TntGroupBox3", {61, 62, 90, 17}},
        {"Bevel7", "QFrame", "TntGroupBox4", {158, 21, 152, 67}},
        {"TRY4Edit", "QLineEdit", "TntGroupBox4", {179, 62, 34, 17}},
        {"TV4ShiftMode", "TTntCheckBox", "TntGroupBox4", {6, 88, 136, 17}},
        // Warp and loop.
        {"Label18", "QLabel", "TntGroupBox5", {11, 18, 8, 13}},
        {"WRHVal", "QLabel", "TntGroupBox5", {24, 16, 34, 17}},
        {"WRHBar", "QScrollBar", "TntGroupBox5", {64, 17, 90, 17}},
        {"Bevel10", "QFrame", "TntGroupBox5", {158, 10, 6, 26}},
        {"WRVBar", "QScrollBar", "TntGroupBox5", {216, 17, 90, 17}},
        {"WPHEdit", "QLineEdit", "TntGroupBox6", {24, 17, 34, 17}},
        {"WPVEdit", "QLineEdit", "TntGroupBox6", {179, 17, 36, 17}},
        {"WPVBar", "QScrollBar", "TntGroupBox6", {219, 17, 90, 17}},
        {"LRVal", "QLabel", "TntGroupBox8", {13, 16, 34, 17}},
        {"LRBar", "QScrollBar", "TntGroupBox8", {54, 15, 90, 17}},
        {"LTEdit", "QLineEdit", "TntGroupBox9", {13, 15, 36, 17}},
        {"LTBar", "QScrollBar", "TntGroupBox9", {56, 15, 90, 17}},
        // Index group: the last column holds button 10 above button 9.
        {"TntRadioButton1", "TTntRadioButton", "GroupBox9", {6, 22, 70, 17}},
        {"TntRadioButton2", "TTntRadioButton", "GroupBox9", {6, 45, 70, 17}},
        {"TntRadioButton8", "TTntRadioButton", "GroupBox9", {219, 45, 70, 17}},
        {"TntRadioButton10", "TTntRadioButton", "GroupBox9", {290, 22, 70, 17}},
        {"TntRadioButton9", "TTntRadioButton", "GroupBox9", {290, 45, 70, 17}},
        {"ReadBtn", "TTntButton", "GroupBox9", {377, 16, 95, 24}},
        {"WriteBtn", "TTntButton", "GroupBox9", {377, 43, 95, 24}},
        // Right-hand column.
        {"UIComboBox", "QComboBox", "GroupBox11", {7, 10, 99, 21}},
        {"ComComboBox1", "QComboBox", "GroupBox10", {7, 9, 100, 21}},
        {"CNTBTN", "TTntButton", "GroupBox10", {6, 31, 100, 24}},
        {"ImgOn", "TTntCheckBox", "GroupBox13", {7, 8, 100, 17}},
        {"RealTimeMode", "TTntCheckBox", "GroupBox13", {7, 23, 98, 17}},
        {"ResetBtn", "TTntButton", "GroupBox12", {6, 9, 100, 24}},
        {"TntButton1", "TTntButton", "GroupBox12", {6, 34, 100, 24}},
        {"TntButton2", "TTntButton", "GroupBox12", {6, 59, 100, 24}},
        {"RadioButton6", "QRadioButton", "TntGroupBox7", {8, 16, 30, 17}},
        {"RadioButton8", "QRadioButton", "TntGroupBox7", {72, 16, 30, 17}},
        {"RadioButton10", "QRadioButton", "TntGroupBox7", {42, 32, 30, 17}},
        {"TntButton5", "TTntButton", "TntGroupBox7", {5, 49, 100, 24}},
        {"TntButton6", "TTntButton", "TntGroupBox7", {5, 73, 100, 24}},
        {"Msglabel", "TTntLabel", "StatusPanel", {25, 32, 409, 13}},
        {"ProgressBar1", "QProgressBar", "StatusPanel", {25, 48, 577, 17}},
    };
    WindowRig rig;
    for (const Place& p : kPlaces) {
        const auto found = rig.form->findChildren<QWidget*>(QString::fromLatin1(p.name));
        // The search covers the whole tree, so this also catches a name given twice. It has to be
        // an ASSERT: first() below must not run on an empty list.
        ASSERT_EQ(found.size(), 1) << p.name;
        QWidget* w = found.first();
        // Compares the exact class. A qobject_cast would also accept a derived class and miss a
        // TTntGroupBox standing where a plain QGroupBox belongs.
        EXPECT_STREQ(w->metaObject()->className(), p.className) << p.name;
        EXPECT_EQ(w->parentWidget()->objectName(), p.parent) << p.name;
        EXPECT_EQ(w->geometry(), p.rect) << p.name;
        // Nothing lies outside the client area.
        const QRect onForm(w->mapTo(rig.form.get(), QPoint(0, 0)), w->size());
        // The rectangle in the table says nothing about the form, so the origin is mapped up
        // through the parents first. ProgressBar1 at (25, 48) in the panel at (8, 140) starts at
        // (33, 188) on the form and ends at x = 609, inside the width of 762.
        EXPECT_TRUE(rig.form->rect().contains(onForm)) << p.name;
    }
}

TEST(MainWindow, BarsHaveTheFieldsRangesAndStepByOne) {
    WindowRig rig;
    for (Field f : kAllFields) {
        QScrollBar* bar = BarOf(rig, f);
        ASSERT_NE(bar, nullptr);
        // Ties the object name to the field name, so TLX2 needs a bar called "TLX2Bar". data() is
        // passed on without a length, which relies on the name ending in a zero character.
        EXPECT_EQ(bar->objectName(), QString::fromLatin1(FieldName(f).data()) + "Bar");
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        // Limits and value are compared with the model instead of fixed numbers, so a range
        // changed there needs no change in this test, but the bars must follow it.
        EXPECT_EQ(bar->minimum(), rig.form->Setting().Minimum(f)) << FieldName(f);
        EXPECT_EQ(bar->maximum(), rig.form->Setting().Maximum(f)) << FieldName(f);
        EXPECT_EQ(bar->value(), rig.form->Setting().GetValue(f)) << FieldName(f);
        EXPECT_EQ(bar->singleStep(), 1);
        // Qt's default page step is 10; with 1, a click beside the slider moves the value as
        // little as a click on an arrow.
        EXPECT_EQ(bar->pageStep(), 1);
    }
}

TEST(MainWindow, EnglishCaptionsAndFixedTexts) {
    WindowRig rig;
    // Finds the caption by the kind of control: QAbstractButton covers push buttons, radio buttons
    // and check boxes, QLabel the static texts too. qobject_cast turns a null pointer into null,
    // so an unknown name ends in "<missing>" and shows up as a mismatch instead of a crash.
    auto text = [&](const char* name) -> QString {
        QObject* o = rig.form->findChild<QObject*>(QString::fromLatin1(name));
        if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
        if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
        return "<missing>";
    };
    // Object names and captions do not run in parallel: TntRadioButton10 reads "Index 9" and
    // TntRadioButton9 reads "Index 10". This fits the layout, where button 10 stands above button
    // 9.
    const std::pair<const char*, const char*> kTexts[] = {
        {"TntGroupBox1", "TV1"},
        {"TntGroupBox7", "Profile"},
        {"TntGroupBox9", "Loop Time"},
        {"TntRadioButton1", "Index 1"},
        {"TntRadioButton10", "Index 9"},
        {"TntRadioButton9", "Index 10"},
        {"ReadBtn", "Read"},
        {"WriteBtn", "Write"},
        {"TntButton1", "Save Setting"},
        {"TntButton6", "Save"},
        {"ImgOn", "Diagram"},
        {"RealTimeMode", "Real Time"},
        {"TV3ShiftMode", "Shift mode"},
        {"TntStaticText1", "Top Right"},
        {"TntStaticText8", "Top Left"},
        {"Msglabel", "Please wait..............."},
        {"RadioButton6", "1"},
        {"RadioButton10", "5"},
        {"Label24", "X"},
        {"Label21", "V"},
    };
    for (const auto& [name, expected] : kTexts) EXPECT_EQ(text(name), expected) << name;
}

TEST(MainWindow, TitleEndsInTheLanguageTitleAndTheBuiltVersion) {
    WindowRig rig;
    // Only the major number is set off by a dot; the other three follow one another directly.
    // Version 1, 2, 3, 4 would give "  V1.234", with two leading blanks.
    const QString suffix = QString("  V%1.%2%3%4")
                               .arg(TREVOK_VERSION_MAJOR)
                               .arg(TREVOK_VERSION_MINOR)
                               .arg(TREVOK_VERSION_PATCH)
                               .arg(TREVOK_VERSION_TWEAK);
    EXPECT_EQ(rig.form->windowTitle(),
              QString::fromStdU16String(TitlePrefix()) + "Trevok Align Tool" + suffix);
}

// UI.INI with a second language whose captions differ where the tests look.
void WriteTwoLanguages(const QString& dir) {
    // Covers three cases for a caption: given (Str12), present but empty (Str7) and left out
    // (Str8), which must fall back to the built-in English. Str22 holds markup to prove that
    // captions are shown literally. The rig takes this function as a callback and passes in its
    // directory; the file has to be there before the window reads its languages.
    WriteAll(QDir(dir).filePath("UI.INI"),
             "[English]\nStr0=Trevok Align Tool\n"
             "[Deutsch]\nStr0=Ausrichtung\nStr7=\nStr12=Verbinden\nStr13=Trennen\n"
             "Str21=Bitte warten\nStr22=<b>Oben</b> links\nStr26=Diagramm\nStr35=Keine Antwort\n"
             "Font=DejaVu Sans\n");
}

TEST(MainWindow, SwitchingLanguageReappliesCaptionsAndRemembersTheChoice) {
    WindowRig rig(WriteTwoLanguages);
    const TMainControls& c = rig.C();
    ASSERT_EQ(c.UIComboBox->count(), 2);
    EXPECT_EQ(c.UIComboBox->currentIndex(), 0);
    // Kept to show at the end that the choice goes to SYSTEM.INI and leaves the language file
    // unchanged byte for byte.
    const QByteArray uiIni = ReadAll(rig.Path("UI.INI"));

    // setCurrentIndex() changes the selection but does not emit activated(), which Qt sends for a
    // choice by the user. Both steps together stand for such a choice.
    c.UIComboBox->setCurrentIndex(1);
    emit c.UIComboBox->activated(1);

    EXPECT_EQ(c.ImgOn->text(), "Diagramm");
    EXPECT_EQ(c.ImgOn->font().family(), "DejaVu Sans");
    EXPECT_EQ(c.indexButtons[0]->text(), "");         // present but empty: no default
    EXPECT_EQ(c.indexButtons[1]->text(), "Index 2");  // missing: the built-in English
    EXPECT_EQ(c.profileButtons[2]->text(), "3");
    // Shown as written, not as markup.
    auto* title = rig.form->findChild<QLabel*>("TntStaticText2");
    EXPECT_EQ(title->text(), "<b>Oben</b> links");
    // text() returns the tags whatever the format is, so the check above proves little alone. With
    // QLabel's default, AutoText, this caption would be drawn in bold with its tags gone.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(rig.form->windowTitle().contains("Ausrichtung"));
    // The stored number is the zero-based position in the combo box, here the second language.
    EXPECT_TRUE(ReadAll(rig.Path("SYSTEM.INI")).contains("UI=1"));
    EXPECT_EQ(ReadAll(rig.Path("UI.INI")), uiIni);

    // The next start comes up in the remembered language.
    rig.Start();
    // Fetched anew through rig.C(): the reference c was taken before Start() and must not be used
    // after it.
    EXPECT_EQ(rig.C().UIComboBox->currentIndex(), 1);
    EXPECT_EQ(rig.C().ImgOn->text(), "Diagramm");
}

// Qt hands a parent's font down to children that set none themselves, so a new face on a group box
// would also reach the edits, bars and number labels inside it. The second list guards against
// that. family() gives the requested name, not the font finally matched, so the result does not
// depend on which fonts are installed.
TEST(MainWindow, OnlyTheCaptionedKindsTakeTheLanguageFontFace) {
    WindowRig rig(WriteTwoLanguages);
    const TMainControls& c = rig.C();
    c.UIComboBox->setCurrentIndex(1);
    emit c.UIComboBox->activated(1);

    for (const char* name : {"TntGroupBox1", "TntStaticText2", "TV1ShiftMode", "TntGroupBox7",
                             "TntButton5", "Msglabel"})
        EXPECT_EQ(rig.form->findChild<QWidget*>(name)->font().family().toStdString(), "DejaVu Sans")
            << name;
    // Plain controls inside captioned group boxes keep the window's face.
    for (const char* name : {"Label1", "Label24", "TLX1Edit", "TLY1Bar", "Label18", "WRHVal",
                             "LTEdit", "RadioButton6", "RadioButton10", "UIComboBox"})
        EXPECT_EQ(rig.form->findChild<QWidget*>(name)->font().family().toStdString(), "Segoe UI")
            << name;
}

TEST(MainWindow, PickingTheChosenLanguageAgainWritesNothing) {
    WindowRig rig(WriteTwoLanguages);
    // The assertion also proves that the start had written the file. With it gone, a later write
    // would show by bringing it back.
    ASSERT_TRUE(QFile::remove(rig.Path("SYSTEM.INI")));
    const TMainControls& c = rig.C();
    // A marker text: applying the captions again would replace it with "Diagram".
    c.ImgOn->setText("untouched");
    emit c.UIComboBox->activated(0);
    EXPECT_FALSE(QFile::exists(rig.Path("SYSTEM.INI")));
    EXPECT_EQ(c.ImgOn->text(), "untouched");
}

TEST(MainWindow, RealTimeModeLocksEditsAndTransferButtonsOnly) {
    WindowRig rig;
    const TMainControls& c = rig.C();
    std::vector<QWidget*> locked{c.ReadBtn, c.WriteBtn, c.ResetBtn};
    std::vector<QWidget*> free{
        c.TntButton1, c.TntButton2,      c.TntButton5,        c.TntButton6,          c.CNTBTN,
        c.ImgOn,      c.indexButtons[3], c.profileButtons[1], EditOf(rig, Field::LT)};
    for (Field f : kAllFields) {
        free.push_back(BarOf(rig, f));
        // The loop time edit is no corner and neither WPH nor WPV, so it stays out of the locked
        // list and stands among the free controls above. The bars remain usable for all fields.
        if (IsCorner(f) || f == Field::WPH || f == Field::WPV) locked.push_back(EditOf(rig, f));
    }
    for (QWidget* w : c.shiftModes) free.push_back(w);

    c.RealTimeMode->click();
    for (QWidget* w : locked) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // isEnabled() is also false when a parent is disabled, so this fails if the mode were to lock
    // a whole group box instead of the single controls in it.
    for (QWidget* w : free) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    c.RealTimeMode->click();
    for (QWidget* w : locked) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST(MainWindow, BarsEditsAndModelStayInStep) {
    WindowRig rig;
    TAlignSetting& s = rig.form->Setting();

    // setValue() emits valueChanged(), the signal a moved slider sends as well, so the path from
    // bar to model and on to the edit is the same.
    BarOf(rig, Field::TLX2)->setValue(321);  // as a drag does
    EXPECT_EQ(s.GetValue(Field::TLX2), 321);
    EXPECT_EQ(EditOf(rig, Field::TLX2)->text(), "321");

    // setText() emits textChanged() but not textEdited(), so the value must be taken over on
    // textChanged(). The edit is corrected as well: 2000 is cut to 1080 and written back into the
    // text.
    EditOf(rig, Field::TRY3)->setText("2000");  // above MaxY
    EXPECT_EQ(EditOf(rig, Field::TRY3)->text(), "1080");
    EXPECT_EQ(BarOf(rig, Field::TRY3)->value(), 1080);

    // The opposite direction: the change starts in the model, and both the bar and the label have
    // to follow it.
    s.SetValue(Field::LR, 4);
    EXPECT_EQ(BarOf(rig, Field::LR)->value(), 4);
    EXPECT_EQ(rig.form->findChild<QLabel*>("LRVal")->text(), "4");

    // A lower maximum reaches the bar, which follows the clamped value.
    s.SetMaximum(Field::TRX1, 1280);
    // Corners start at 0 or 1920, so TRX1 can show 1280 here only because the new limit pulled it
    // down. Bar range, bar value and edit must all agree afterwards.
    EXPECT_EQ(BarOf(rig, Field::TRX1)->maximum(), 1280);
    EXPECT_EQ(BarOf(rig, Field::TRX1)->value(), 1280);
    EXPECT_EQ(EditOf(rig, Field::TRX1)->text(), "1280");
}

TEST(MainWindow, KeyFilterDropsWhatIsNoDigitExceptInTheFirstYEdit) {
    WindowRig rig;
    QLineEdit* x = EditOf(rig, Field::TLX2);
    // With the starting "0" selected, the first digit replaces it. Then 'a' is dropped, '2' is
    // appended and the blank adds nothing to the text, which leaves "12".
    x->selectAll();
    QTest::keyClicks(x, "1a2 ");
    EXPECT_EQ(x->text(), "12");
    EXPECT_EQ(x->selectedText(), "12");  // the blank selected the text
    EXPECT_EQ(rig.form->Setting().GetValue(Field::TLX2), 12);

    QLineEdit* y = EditOf(rig, Field::TLY1);
    // Had 'q' been dropped as in TLX2, this edit would read "7". Here the letter gets through, the
    // text is no longer a number, and both edit and model fall back to 0.
    y->selectAll();
    QTest::keyClicks(y, "7q");
    EXPECT_EQ(y->text(), "0");
    EXPECT_EQ(rig.form->Setting().GetValue(Field::TLY1), 0);
}

// Shows the window and makes it the active one, so that focus moves as for a user.
void Activate(WindowRig& rig) {
    // A widget has focus only while its window is active, and activation comes from the window
    // system with some delay, hence the wait. A failed ASSERT leaves just this function, not the
    // test that called it; the waits for hasFocus() in the tests catch that case.
    rig.form->show();
    rig.form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == rig.form.get(); }));
}

TEST(MainWindow, TabAndBacktabLeaveEveryNumberField) {
    WindowRig rig;
    Activate(rig);
    // A sample of the number fields, with TLY1 included because its key filter differs from that
    // of the other edits.
    for (Field f :
         {Field::TLX1, Field::TLY1, Field::TLX2, Field::TRY4, Field::WPH, Field::WPV, Field::LT}) {
        QLineEdit* edit = EditOf(rig, f);
        const QString text = edit->text();
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            // Focus has to be set again for each key, since the key before has moved it away.
            edit->setFocus();
            ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); })) << FieldName(f);
            // Backtab is sent together with Shift, as a keyboard delivers Shift+Tab.
            QTest::keyClick(edit, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_FALSE(edit->hasFocus())
                << FieldName(f) << (key == Qt::Key_Tab ? " Tab" : " Backtab");
            // The key must neither end up in the text nor change the value on the way out.
            EXPECT_EQ(edit->text(), text) << FieldName(f);
        }
    }
}

// Counts the key presses that reach a widget, as a dialog's default button would see them.
struct KeyPressCounter : QObject {
    std::vector<int> keys;
    bool eventFilter(QObject*, QEvent* event) override {
        // QTest::keyClick() sends a press and a release; counting presses alone gives one entry
        // per key.
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        // Returning false lets the watched widget receive the event as usual, so that counting
        // does not alter what is being tested.
        return false;
    }
};

TEST(MainWindow, ReturnAndEscapeLeaveTheTextAndGoOnToTheParent) {
    WindowRig rig;
    Activate(rig);
    for (Field f : {Field::TLX2, Field::WPV, Field::LT}) {
        QLineEdit* edit = EditOf(rig, f);
        edit->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
        const QString text = edit->text();
        int returns = 0;
        // The lambda refers to returns, which lives for one pass of the loop. The connection must
        // therefore be cut before the pass ends, or a later Return in this edit would write to a
        // variable that is gone.
        const auto connection =
            QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
        KeyPressCounter parent;
        // The filter sits on the group box around the edit. A key press arrives there only if the
        // edit leaves the event unaccepted, because Qt then offers it to the parent.
        edit->parentWidget()->installEventFilter(&parent);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(edit, key);
        edit->parentWidget()->removeEventFilter(&parent);
        QObject::disconnect(connection);

        EXPECT_EQ(edit->text(), text) << FieldName(f);
        // Return and Enter both emit returnPressed(), Escape does not: two signals from three
        // keys.
        EXPECT_EQ(returns, 2) << FieldName(f);
        EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}))
            << FieldName(f);
    }
}

TEST(MainWindow, FrameReceivedEventRunsOneStepBeforeSendReturns) {
    WindowRig rig;
    TLinkState& state = rig.form->Link().State();
    TStepFixture::PlaceAt(rig.form->Link(), 21);  // last read step: stores loop time, sends nothing
    const std::string reply = "S00MLTR120\r\n";
    // Copies the 12 characters of the reply and no terminating zero. std::copy checks no bounds,
    // so the buffer must be at least that long.
    std::copy(reply.begin(), reply.end(), state.ReplyBuffer.begin());
    // Shown by hand, so that the check further down proves that the step hides it.
    rig.C().StatusPanel->show();

    QEvent event(TForm1::WM_FRAME_RECEIVED);
    // sendEvent() calls the handler directly and returns when it is done, so the results can be
    // checked without running the event loop. It does not take ownership either, which is why the
    // event may live on the stack; postEvent() would need one from the heap.
    EXPECT_TRUE(QCoreApplication::sendEvent(rig.form.get(), &event));
    EXPECT_EQ(rig.form->Setting().GetValue(Field::LT), 120);
    EXPECT_EQ(EditOf(rig, Field::LT)->text(), "120");
    EXPECT_TRUE(rig.C().StatusPanel->isHidden());
    // After the last read step the number stays at 21; no further step is begun.
    EXPECT_EQ(rig.form->Link().Step(), 21);
}

TEST(MainWindow, TimeoutMessageIsCentredOnTheScreen) {
    WindowRig rig;
    // In the corner of the screen the form's centre differs from the screen's, so a box centred on
    // the form would fail the check.
    rig.form->move(0, 0);
    rig.form->show();
    rig.form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == rig.form.get(); }));
    QRect boxFrame;
    bool plainText = false;
    // Runs while ShowTimeoutMessage() waits in the box and notes place and text format as long as
    // the box exists. Widgets that are not message boxes are turned down with false.
    ModalHand hand([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return false;
        boxFrame = box->frameGeometry();
        plainText = box->textFormat() == Qt::PlainText;
        // Closing is queued, so the lambda returns first and the box then ends from its own event
        // loop. With box as context object, the call lapses if the box is destroyed earlier.
        QTimer::singleShot(0, box, &QMessageBox::accept);
        return true;
    });
    // 36 empty strings give the indices 0 to 35, and the last one is the timeout text. The markup
    // in it shows whether the box treats its text as plain.
    QStringList captions(36);
    captions[35] = "<i>Communication</i> Error !!";
    TSequencerView(rig.C(), captions).ShowTimeoutMessage();
    ASSERT_TRUE(hand.Seen());
    EXPECT_TRUE(plainText);
    const QPoint screenCentre = rig.form->screen()->availableGeometry().center();
    // Centres are whole pixels, so an odd size can put them one off in each direction. One pixel
    // across plus one down gives 2, which still passes.
    EXPECT_LE((boxFrame.center() - screenCentre).manhattanLength(), 2)
        << boxFrame.center().x() << "," << boxFrame.center().y() << " vs " << screenCentre.x()
        << "," << screenCentre.y();
}

TEST(ErrorBox, AddsAFullStopAfterCharactersThatSortAfterIt) {
    // The last character decides by its code: 'X' (88) and '7' (55) lie above '.' (46) and get a
    // full stop, '!' (33) and '.' itself do not. An empty text has no last character and stays
    // empty.
    const std::pair<const char*, const char*> kCases[] = {
        {"Cannot open file /tmp/x.QLX", "Cannot open file /tmp/x.QLX."},
        {"Done.", "Done."},
        {"Oops!", "Oops!"},  // '!' sorts before '.'
        {"Error 7", "Error 7."},
        {"", ""},
    };
    for (const auto& [in, out] : kCases) EXPECT_EQ(ErrorBoxText(in), out) << in;
}

TEST(ErrorBox, ShowsAnExceptionFromASlotAndTheLoopGoesOn) {
    WindowRig rig;
    // Connecting to a port that does not exist fails with the platform's text.
    rig.C().ComComboBox1->insertItem(0, "/nonexistent/ttyX");
    // Inserting at the front leaves the former entry selected and merely shifts its index, so the
    // new entry has to be chosen explicitly.
    rig.C().ComComboBox1->setCurrentIndex(0);
    // Must exist before the click, because click() does not return until the box has been closed.
    MessageBoxCatcher box;
    rig.C().CNTBTN->click();
    ASSERT_TRUE(box.hand.Seen());
    EXPECT_EQ(box.title, "Trevok Align Tool  ");
    EXPECT_TRUE(box.hasIcon);
    EXPECT_TRUE(box.plainText);
    // The wording comes from the platform and differs between systems, so the test asks just for
    // some text.
    EXPECT_FALSE(box.text.isEmpty());
    // A failed attempt leaves the window unconnected: the caption has not switched and the link is
    // closed.
    EXPECT_EQ(rig.C().CNTBTN->text(), "Connect");
    EXPECT_FALSE(rig.form->Link().IsOpen());
}

// On a dark palette the black corner titles take the palette's text colour and the outputs a
// lighter tone; the light palette keeps the classic colours exactly, also after a switch back.
TEST(MainWindow, OutputColoursStayReadableOnADarkPalette) {
    // The palette the application starts with serves as the light one; the checks for black corner
    // titles depend on it being light.
    const QPalette light = QApplication::palette();
    // The palette belongs to the application and would carry over into later tests. The destructor
    // puts it back however the test is left, and since this object is created before the windows,
    // it runs after they are gone.
    struct RestorePalette {
        QPalette p;
        ~RestorePalette() { QApplication::setPalette(p); }
    } restore{light};
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));

    auto colours = [](const WindowRig& rig) {
        auto* tv3 = rig.form->findChild<QWidget*>("TntGroupBox3");
        auto* title = rig.form->findChild<QWidget*>("TntStaticText6");  // TV3's top-left title
        return std::pair{tv3->palette().color(QPalette::WindowText),
                         title->palette().color(QPalette::WindowText)};
    };
    {
        WindowRig rig;
        EXPECT_EQ(colours(rig), std::pair(QColor(0, 0, 255), QColor(Qt::black)));
        QApplication::setPalette(dark);  // the desktop turns dark while the window is open
        // The new palette reaches the widgets through events, so the result is awaited. The wait
        // watches the corner title alone and the group's colour is read right after it, so both
        // have to change in the same go.
        EXPECT_TRUE(WaitUntil([&] { return colours(rig).second == QColor(230, 230, 230); }, 3000));
        const auto [tv3, title] = colours(rig);
        EXPECT_EQ(tv3.hue(), QColor(0, 0, 255).hue());
        // Pure blue has a lightness of 127, so a value above 150 proves a lighter tone, while the
        // equal hue keeps the output recognisable.
        EXPECT_GT(tv3.lightness(), 150) << tv3.name().toStdString();
        // Qt passes a palette on to children, so the group's blue could reach the bars inside it.
        // They have to keep the normal text colour.
        EXPECT_EQ(rig.C().bars[ToIndex(Field::TLX3)]->palette().color(QPalette::WindowText),
                  QColor(230, 230, 230));
        QApplication::setPalette(light);
        EXPECT_TRUE(WaitUntil(
            [&] { return colours(rig) == std::pair(QColor(0, 0, 255), QColor(Qt::black)); }, 3000));
    }
    // Second case: the window is built with the dark palette already in place and gets no change
    // event, so the colours must be right from construction.
    QApplication::setPalette(dark);
    WindowRig rig;  // started dark
    EXPECT_EQ(colours(rig).second, QColor(230, 230, 230));
    // lighter(150) raises the brightness by half. Red is already at full brightness, so Qt takes
    // the excess off the saturation instead, giving roughly (255, 127, 127).
    EXPECT_EQ(rig.form->findChild<QWidget*>("TntGroupBox1")->palette().color(QPalette::WindowText),
              QColor(255, 0, 0).lighter(150));
}

}  // namespace
}  // namespace trevok::ui::testing

namespace trevok::ui::testing {
namespace {

// The platform says "No such file or directory"; the box says which port that was.
TEST(MainWindow, APortThatCannotBeOpenedIsNamed) {
    WindowRig rig;
    // No entry is picked in the combo box before the click, so the test relies on AddGivenPort()
    // leaving the new port selected.
    rig.form->PortList().AddGivenPort(QStringLiteral("/nonexistent/ttyUSB9"));
    MessageBoxCatcher error;
    rig.C().CNTBTN->click();
    ASSERT_TRUE(error.hand.Seen());
    // Only the port name and the separator are compared; the platform's own words follow them and
    // vary between systems.
    EXPECT_TRUE(error.text.startsWith("/nonexistent/ttyUSB9: ")) << error.text.toStdString();
    EXPECT_FALSE(rig.form->Link().IsOpen());
}

}  // namespace
}  // namespace trevok::ui::testing
