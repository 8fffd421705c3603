/*
 * Lays out the window's client area at fixed pixel positions and hands the controls back as a
 * table of pointers. BuildMainControls has one Builder create the groups in order, entering each
 * control in the table as it is made, and then colours the outputs. FindMainControls fills such a
 * table again from the object names given here, so the two sides must change together. Captioned
 * controls get a caption number during the build; NameControls reads the texts on display, so
 * these have to be set before it runs.
 */
#include "ui/classic/MainWindowLayout.h"

#include <QApplication>
#include <QGroupBox>
#include <QPalette>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "ui/classic/GroupBoxStyle.h"
#include "ui/classic/OutputColours.h"

namespace trevok::ui {

namespace {

struct Rect {
    int x, y, w, h;
};

// Fills the caller's table by reference while it creates controls, so the table must outlive it.
// The widgets belong to their Qt parents; the Builder frees nothing.
class Builder {
public:
    Builder(QWidget* form, TMainControls& c) : form_(form), c_(c) {}

    // A null parent means the form. The object name serves the later searches by name, and
    // components records the order of creation, so moving a Make call also moves its control in
    // the caption walk.
    template <class W>
    W* Make(QWidget* parent, const char* name, Rect r) {
        auto* w = new W(parent ? parent : form_);
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(r.x, r.y, r.w, r.h);
        // The controls inside keep the application's style; only the box is drawn classic.
        // The program makes that style the application's; a box needs its own only elsewhere.
        if constexpr (std::is_base_of_v<QGroupBox, W>)
            if (w->style() != ClassicGroupBoxStyle()) w->setStyle(ClassicGroupBoxStyle());
        c_.components.push_back(w);
        return w;
    }
    template <class W>
    W* Make(QWidget* parent, const std::string& name, Rect r) {
        return Make<W>(parent, name.c_str(), r);
    }
    // index is the caption's place in the language's list, the number CaptionAt takes: CNTBTN
    // starts with 12, and ShowConnectButton changes that to 13 while the port is open.
    template <class W>
    W* Captioned(QWidget* parent, const char* name, Rect r, int index) {
        W* w = Make<W>(parent, name, r);
        w->SetHelpContext(index);
        return w;
    }

    QLabel* Label(QWidget* parent, const std::string& name, Rect r, const char* text) {
        auto* l = Make<QLabel>(parent, name, r);
        l->setText(QString::fromLatin1(text));
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    QFrame* Bevel(QWidget* parent, const std::string& name, Rect r, QFrame::Shape shape,
                  QFrame::Shadow shadow) {
        auto* f = Make<QFrame>(parent, name, r);
        f->setFrameShape(shape);
        f->setFrameShadow(shadow);
        // Frames are painted under every other control, as the titles overlap them.
        f->lower();
        return f;
    }
    QScrollBar* Bar(QWidget* parent, Field f, Rect r, int min, int max, int value) {
        auto* b = Make<QScrollBar>(parent, std::string(FieldName(f)) + "Bar", r);
        b->setOrientation(Qt::Horizontal);
        // The range has to come before the value: a new QScrollBar spans 0 to 99 and clamps what
        // it is given, so a right-hand X of 1920 set first would end up as 99.
        b->setRange(min, max);
        b->setSingleStep(1);
        b->setPageStep(1);
        b->setValue(value);
        c_.bars[static_cast<std::size_t>(ToIndex(f))] = b;
        return b;
    }
    // Named after the field plus "Edit", the pattern FindMainControls looks for; Bar and ValueBox
    // add "Bar" and "Val" likewise. Returned so that a label can be tied to it.
    QLineEdit* Edit(QWidget* parent, Field f, Rect r, const char* text) {
        auto* e = Make<QLineEdit>(parent, std::string(FieldName(f)) + "Edit", r);
        e->setText(QString::fromLatin1(text));
        e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        c_.edits[static_cast<std::size_t>(ToIndex(f))] = e;
        return e;
    }
    // For fields whose value is shown but not typed: WRH, WRV and LR. Their entries in edits stay
    // null, which users of the table have to check.
    QLabel* ValueBox(QWidget* parent, Field f, Rect r, const char* text) {
        auto* l = Make<QLabel>(parent, std::string(FieldName(f)) + "Val", r);
        l->setText(QString::fromLatin1(text));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAutoFillBackground(true);
        c_.valueLabels[static_cast<std::size_t>(ToIndex(f))] = l;
        return l;
    }

    void OutputGroups();
    void WarpAndLoopGroups();
    void IndexGroup();
    void RightColumn();
    void StatusPanel();

private:
    QWidget* form_;
    TMainControls& c_;
};

// One row of object names per output. Their numbers follow no rule that could be computed from the
// output, so they are listed. FindMainControls takes the group and title names from the same rows,
// so a rename here reaches both sides.
struct OutputNames {
    const char *group, *tlTitle, *trTitle;
    const char *tlBevel, *tlX, *tlY, *trBevel, *trX, *trY;
    Rect place;
};

// clang-format off
const OutputNames kOutputs[kOutputCount] = {
    {"TntGroupBox1", "TntStaticText2", "TntStaticText3", "Bevel1", "Label1", "Label2", "Bevel9",
     "Label24", "Label23", {4, 1, 318, 108}},
    {"TntGroupBox2", "TntStaticText5", "TntStaticText4", "Bevel12", "Label7", "Label8", "Bevel3",
     "Label5", "Label6", {326, 1, 318, 108}},
    {"TntGroupBox3", "TntStaticText6", "TntStaticText1", "Bevel13", "Label11", "Label12", "Bevel5",
     "Label9", "Label10", {4, 107, 318, 108}},
    {"TntGroupBox4", "TntStaticText8", "TntStaticText7", "Bevel14", "Label15", "Label16", "Bevel7",
     "Label13", "Label14", {326, 107, 318, 108}},
};
// clang-format on

void Builder::OutputGroups() {
    // n counts outputs from 1 while the arrays start at 0, and it is also the group's caption
    // number. CornerField's second argument picks the value: 0 and 1 are X and Y of the left
    // corner, 2 and 3 those of the right.
    for (int n = 1; n <= kOutputCount; ++n) {
        const OutputNames& o = kOutputs[n - 1];
        // The group's colour carries to its captioned texts; the titles stay black
        // (ApplyOutputColours).
        auto* g = Captioned<TTntGroupBox>(nullptr, o.group, o.place, n);
        c_.outputGroups[static_cast<std::size_t>(n - 1)] = g;

        auto title = [&](const char* name, Rect r, int index) {
            auto* t = Captioned<TTntStaticText>(g, name, r, index);
            t->setAlignment(Qt::AlignCenter);
            t->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            t->setAutoFillBackground(true);
            return t;
        };
        // Two titles per output, the left one first: output 3 has its titles at 4 and 5.
        const auto at = static_cast<std::size_t>(2 * (n - 1));
        c_.cornerTitles[at] = title(o.tlTitle, {12, 14, 81, 17}, 22);
        Bevel(g, o.tlBevel, {4, 21, 152, 67}, QFrame::Panel, QFrame::Raised);
        Label(g, o.tlX, {7, 41, 17, 13}, "X")
            ->setBuddy(Edit(g, CornerField(n, 0), {24, 38, 34, 17}, "0"));
        Bar(g, CornerField(n, 0), {61, 38, 90, 17}, 0, 1920, 0);
        Label(g, o.tlY, {7, 64, 17, 13}, "Y")
            ->setBuddy(Edit(g, CornerField(n, 1), {24, 62, 34, 17}, "0"));
        Bar(g, CornerField(n, 1), {61, 62, 90, 17}, 0, 1080, 0);
        // Ties the corner's title to its X edit. This has to follow the Edit call that fills the
        // slot; before it, the entry is still null and the title would get no buddy.
        c_.cornerTitles[at]->setBuddy(
            c_.edits[static_cast<std::size_t>(ToIndex(CornerField(n, 0)))]);

        c_.cornerTitles[at + 1] = title(o.trTitle, {166, 14, 81, 17}, 23);
        Bevel(g, o.trBevel, {158, 21, 152, 67}, QFrame::Panel, QFrame::Raised);
        Label(g, o.trX, {163, 38, 17, 13}, "X")
            ->setBuddy(Edit(g, CornerField(n, 2), {179, 38, 34, 17}, "0"));
        Bar(g, CornerField(n, 2), {216, 38, 90, 17}, 0, 1920, 1920);
        Label(g, o.trY, {163, 62, 17, 13}, "Y")
            ->setBuddy(Edit(g, CornerField(n, 3), {179, 62, 34, 17}, "0"));
        Bar(g, CornerField(n, 3), {216, 62, 90, 17}, 0, 1080, 0);
        c_.cornerTitles[at + 1]->setBuddy(
            c_.edits[static_cast<std::size_t>(ToIndex(CornerField(n, 2)))]);

        const std::string shift = "TV" + std::to_string(n) + "ShiftMode";
        c_.shiftModes[static_cast<std::size_t>(n - 1)] =
            Captioned<TTntCheckBox>(g, shift.c_str(), {6, 88, 136, 17}, 34);
    }
}

// WRH, WRV and LR pair their bar with a value box, WPH, WPV and LT with an edit, which decides
// whether valueLabels or edits has the field's entry. Each field needs a bar in any case, as
// ApplyOutputColours and NameControls use the entries of bars without a null check.
void Builder::WarpAndLoopGroups() {
    auto* g5 = Captioned<TTntGroupBox>(nullptr, "TntGroupBox5", {4, 215, 318, 40}, 5);
    auto* h = Label(g5, "Label18", {11, 18, 8, 13}, "H");
    ValueBox(g5, Field::WRH, {24, 16, 34, 17}, "100");
    // With no edit for this field, the bar itself becomes the letter's buddy.
    h->setBuddy(Bar(g5, Field::WRH, {64, 17, 90, 17}, 25, 200, 100));
    Bevel(g5, "Bevel10", {158, 10, 6, 26}, QFrame::VLine, QFrame::Sunken);
    auto* v = Label(g5, "Label19", {164, 18, 7, 13}, "V");
    ValueBox(g5, Field::WRV, {179, 16, 34, 17}, "100");
    v->setBuddy(Bar(g5, Field::WRV, {216, 17, 90, 17}, 25, 200, 100));

    auto* g6 = Captioned<TTntGroupBox>(nullptr, "TntGroupBox6", {326, 215, 318, 40}, 6);
    Label(g6, "Label20", {11, 18, 8, 13}, "H")
        ->setBuddy(Edit(g6, Field::WPH, {24, 17, 34, 17}, "50"));
    Bar(g6, Field::WPH, {64, 17, 90, 17}, 0, 100, 50);
    Bevel(g6, "Bevel11", {158, 10, 5, 26}, QFrame::VLine, QFrame::Sunken);
    Label(g6, "Label21", {164, 18, 7, 13}, "V")
        ->setBuddy(Edit(g6, Field::WPV, {179, 17, 36, 17}, "50"));
    Bar(g6, Field::WPV, {219, 17, 90, 17}, 0, 100, 50);

    auto* g8 = Captioned<TTntGroupBox>(nullptr, "TntGroupBox8", {4, 254, 158, 40}, 24);
    ValueBox(g8, Field::LR, {13, 16, 34, 17}, "0");
    Bar(g8, Field::LR, {54, 15, 90, 17}, 0, 5, 0);

    auto* g9 = Captioned<TTntGroupBox>(nullptr, "TntGroupBox9", {4, 293, 158, 40}, 25);
    Edit(g9, Field::LT, {13, 15, 36, 17}, "0");
    Bar(g9, Field::LT, {56, 15, 90, 17}, 0, 600, 0);
}

void Builder::IndexGroup() {
    auto* g = Make<QGroupBox>(nullptr, "GroupBox9", {164, 254, 481, 78});
    // By tag; the last column holds TntRadioButton10 above TntRadioButton9.
    static const char* const kNames[10] = {"TntRadioButton1", "TntRadioButton2", "TntRadioButton3",
                                           "TntRadioButton4", "TntRadioButton5", "TntRadioButton6",
                                           "TntRadioButton7", "TntRadioButton8", "TntRadioButton10",
                                           "TntRadioButton9"};
    static const int kIndices[10] = {7, 8, 9, 10, 11, 29, 30, 31, 32, 33};
    static const int kColumns[5] = {6, 77, 148, 219, 290};
    // Tags run down each column in turn: tag 5 gives column 5 / 2 = 2, at x 148, and being odd
    // takes the lower row at y 45. The tables hold ten names and caption numbers and five columns,
    // so a larger kMemoryIndexCount would need them extended.
    for (int tag = 0; tag < kMemoryIndexCount; ++tag) {
        auto* r = Captioned<TTntRadioButton>(
            g, kNames[tag], {kColumns[tag / 2], tag % 2 == 0 ? 22 : 45, 70, 17}, kIndices[tag]);
        r->setProperty("Tag", tag);
        c_.indexButtons[static_cast<std::size_t>(tag)] = r;
    }
    // Radio buttons exclude one another within one parent, so this choice and the profile's in
    // TntGroupBox7 are independent, and each needs its own initial button.
    c_.indexButtons[0]->setChecked(true);
    c_.ReadBtn = Captioned<TTntButton>(g, "ReadBtn", {377, 16, 95, 24}, 15);
    c_.WriteBtn = Captioned<TTntButton>(g, "WriteBtn", {377, 43, 95, 24}, 14);
}

void Builder::RightColumn() {
    auto* g11 = Make<QGroupBox>(nullptr, "GroupBox11", {647, 1, 111, 37});
    c_.UIComboBox = Make<QComboBox>(g11, "UIComboBox", {7, 10, 99, 21});

    auto* g10 = Make<QGroupBox>(nullptr, "GroupBox10", {647, 35, 111, 60});
    c_.ComComboBox1 = Make<QComboBox>(g10, "ComComboBox1", {7, 9, 100, 21});
    c_.CNTBTN = Captioned<TTntButton>(g10, "CNTBTN", {6, 31, 100, 24}, 12);

    auto* g13 = Make<QGroupBox>(nullptr, "GroupBox13", {647, 94, 111, 44});
    c_.ImgOn = Captioned<TTntCheckBox>(g13, "ImgOn", {7, 8, 100, 17}, 26);
    c_.RealTimeMode = Captioned<TTntCheckBox>(g13, "RealTimeMode", {7, 23, 98, 17}, 20);

    auto* g12 = Make<QGroupBox>(nullptr, "GroupBox12", {647, 136, 111, 89});
    c_.ResetBtn = Captioned<TTntButton>(g12, "ResetBtn", {6, 9, 100, 24}, 16);
    c_.TntButton1 = Captioned<TTntButton>(g12, "TntButton1", {6, 34, 100, 24}, 27);
    c_.TntButton2 = Captioned<TTntButton>(g12, "TntButton2", {6, 59, 100, 24}, 28);

    auto* g7 = Captioned<TTntGroupBox>(nullptr, "TntGroupBox7", {647, 225, 111, 106}, 17);
    static const Rect kProfilePlaces[5] = {
        {8, 16, 30, 17}, {42, 16, 30, 17}, {72, 16, 30, 17}, {8, 32, 30, 17}, {42, 32, 30, 17}};
    for (int tag = 0; tag < 5; ++tag) {
        // Tags 0 to 4 become RadioButton6 to RadioButton10 and read 1 to 5. Being plain
        // QRadioButtons, they stay out of the search for TTntRadioButton in FindMainControls,
        // where their tags would clash with those of the index buttons.
        auto* r =
            Make<QRadioButton>(g7, "RadioButton" + std::to_string(6 + tag), kProfilePlaces[tag]);
        r->setText(QString::number(tag + 1));
        r->setProperty("Tag", tag);
        c_.profileButtons[static_cast<std::size_t>(tag)] = r;
    }
    c_.profileButtons[0]->setChecked(true);
    c_.TntButton5 = Captioned<TTntButton>(g7, "TntButton5", {5, 49, 100, 24}, 18);
    c_.TntButton6 = Captioned<TTntButton>(g7, "TntButton6", {5, 73, 100, 24}, 19);
}

void Builder::StatusPanel() {
    // Built last so that it lies above the group boxes it covers.
    auto* p = Make<QFrame>(nullptr, "StatusPanel", {8, 140, 633, 105});
    p->setFrameStyle(QFrame::Box | QFrame::Plain);
    p->setLineWidth(1);
    p->setMidLineWidth(0);
    p->setAutoFillBackground(true);
    c_.StatusPanel = p;
    c_.Msglabel = Captioned<TTntLabel>(p, "Msglabel", {25, 32, 409, 13}, 21);
    c_.ProgressBar1 = Make<QProgressBar>(p, "ProgressBar1", {25, 48, 577, 17});
    c_.ProgressBar1->setRange(0, 100);
    c_.ProgressBar1->setValue(0);
    c_.ProgressBar1->setTextVisible(false);
    // Qt shows children together with their parent unless they were hidden explicitly, so without
    // this the panel would appear with the window.
    p->hide();
}

}  // namespace

namespace {

// Searches at any depth, so controls inside a group box are found from the form. A control with
// the right name but another type counts as missing and throws too.
template <class W>
W* Found(const QWidget& form, const QString& name) {
    W* w = form.findChild<W*>(name);
    if (!w) throw std::invalid_argument("the window has no control " + name.toStdString());
    return w;
}

}  // namespace

TMainControls FindMainControls(const QWidget& form) {
    TMainControls c;
    for (Field f : kAllFields) {
        const auto i = static_cast<std::size_t>(ToIndex(f));
        const QString name =
            QString::fromLatin1(FieldName(f).data(), static_cast<qsizetype>(FieldName(f).size()));
        c.bars[i] = Found<QScrollBar>(form, name + QStringLiteral("Bar"));
        // A field has an edit or a value box, so null is an ordinary answer here and Found would
        // wrongly throw: WRH has WRHVal but no WRHEdit.
        c.edits[i] = form.findChild<QLineEdit*>(name + QStringLiteral("Edit"));
        c.valueLabels[i] = form.findChild<QLabel*>(name + QStringLiteral("Val"));
    }
    for (int n = 1; n <= kOutputCount; ++n) {
        const auto o = static_cast<std::size_t>(n - 1);
        c.shiftModes[o] = Found<TTntCheckBox>(form, QStringLiteral("TV%1ShiftMode").arg(n));
        c.outputGroups[o] = Found<QGroupBox>(form, QString::fromLatin1(kOutputs[o].group));
        c.cornerTitles[2 * o] = Found<QLabel>(form, QString::fromLatin1(kOutputs[o].tlTitle));
        c.cornerTitles[2 * o + 1] = Found<QLabel>(form, QString::fromLatin1(kOutputs[o].trTitle));
    }
    // Placed by tag, because the names do not follow the tags: TntRadioButton10 has tag 8 and
    // TntRadioButton9 has tag 9. Any TTntRadioButton added to the form needs a Tag outside the
    // index range, since a missing property reads as 0 and would claim the first slot.
    for (TTntRadioButton* r : form.findChildren<TTntRadioButton*>()) {
        const int tag = r->property("Tag").toInt();
        if (tag >= 0 && tag < kMemoryIndexCount) c.indexButtons[static_cast<std::size_t>(tag)] = r;
    }
    for (int tag = 0; tag < 5; ++tag)
        c.profileButtons[static_cast<std::size_t>(tag)] =
            Found<QRadioButton>(form, QStringLiteral("RadioButton%1").arg(6 + tag));
    c.ReadBtn = Found<TTntButton>(form, QStringLiteral("ReadBtn"));
    c.WriteBtn = Found<TTntButton>(form, QStringLiteral("WriteBtn"));
    c.CNTBTN = Found<TTntButton>(form, QStringLiteral("CNTBTN"));
    c.ResetBtn = Found<TTntButton>(form, QStringLiteral("ResetBtn"));
    c.TntButton1 = Found<TTntButton>(form, QStringLiteral("TntButton1"));
    c.TntButton2 = Found<TTntButton>(form, QStringLiteral("TntButton2"));
    c.TntButton5 = Found<TTntButton>(form, QStringLiteral("TntButton5"));
    c.TntButton6 = Found<TTntButton>(form, QStringLiteral("TntButton6"));
    c.ImgOn = Found<TTntCheckBox>(form, QStringLiteral("ImgOn"));
    c.RealTimeMode = Found<TTntCheckBox>(form, QStringLiteral("RealTimeMode"));
    c.UIComboBox = Found<QComboBox>(form, QStringLiteral("UIComboBox"));
    c.ComComboBox1 = Found<QComboBox>(form, QStringLiteral("ComComboBox1"));
    c.StatusPanel = Found<QFrame>(form, QStringLiteral("StatusPanel"));
    c.Msglabel = Found<TTntLabel>(form, QStringLiteral("Msglabel"));
    c.ProgressBar1 = Found<QProgressBar>(form, QStringLiteral("ProgressBar1"));
    return c;
}

// The order of these calls sets the order of components and which sibling lies on top. Colouring
// comes after them because it uses every group, title and bar. The pointers returned stay valid
// only as long as form keeps its children.
TMainControls BuildMainControls(QWidget* form) {
    TMainControls c;
    Builder b(form, c);
    b.OutputGroups();
    b.WarpAndLoopGroups();
    b.IndexGroup();
    b.RightColumn();
    b.StatusPanel();
    ApplyOutputColours(c);
    return c;
}

// Works each colour out anew from the application's palette, so it can run again after that
// palette changes. A group's palette passes down to its children, which is why titles and bars
// then get colours of their own.
void ApplyOutputColours(const TMainControls& c) {
    const QPalette app = QApplication::palette();
    const QColor titles = IsDarkPalette(app) ? app.color(QPalette::WindowText) : QColor(Qt::black);
    for (int n = 1; n <= kOutputCount; ++n) {
        QGroupBox* g = c.outputGroups[static_cast<std::size_t>(n - 1)];
        QPalette pal = g->palette();
        pal.setColor(QPalette::WindowText, OutputTextColour(n, app));
        g->setPalette(pal);
        for (int side = 0; side < 2; ++side) {
            QLabel* t = c.cornerTitles[static_cast<std::size_t>(2 * (n - 1) + side)];
            QPalette own = t->palette();
            own.setColor(QPalette::WindowText, titles);
            t->setPalette(own);
        }
    }
    // The group's caption colour is for texts, not for the bars' arrows.
    for (QScrollBar* b : c.bars) {
        QPalette plain = b->palette();
        for (auto role : {QPalette::WindowText, QPalette::ButtonText})
            plain.setColor(role, app.color(role));
        b->setPalette(plain);
    }
}

}  // namespace trevok::ui

namespace trevok::ui {

// Takes group titles, button texts and the text of Msglabel as they stand, so it has to run again
// whenever the captions change.
void NameControls(const TMainControls& c, const std::function<QString(Field)>& fieldName,
                  const QString& portList, const QString& languageList) {
    for (Field f : kAllFields) {
        const auto i = static_cast<std::size_t>(ToIndex(f));
        const QString name = fieldName(f);
        c.bars[i]->setAccessibleName(name);
        if (c.edits[i]) c.edits[i]->setAccessibleName(name);
        if (c.valueLabels[i]) c.valueLabels[i]->setAccessibleName(name);
    }
    // Four check boxes say "Shift mode" alike; their group tells them apart.
    auto inGroup = [](QAbstractButton* b) {
        // In a group titled "Profile", the button reading 3 is named "Profile 3". A button whose
        // parent is no group box is named by its text alone.
        const auto* g = qobject_cast<const QGroupBox*>(b->parentWidget());
        b->setAccessibleName(g ? g->title() + QLatin1Char(' ') + b->text() : b->text());
    };
    for (QAbstractButton* b : c.shiftModes) inGroup(b);
    for (QAbstractButton* b : c.profileButtons) inGroup(b);
    // On Linux a combo box tells its current item as its name; what it is comes from a label
    // tied to it, which these two have none of (the classic layout), or from its description.
    c.ComComboBox1->setAccessibleName(portList);
    c.ComComboBox1->setAccessibleDescription(portList);
    c.UIComboBox->setAccessibleName(languageList);
    c.UIComboBox->setAccessibleDescription(languageList);
    // A copy of the label's present text; a later change of Msglabel does not reach the bar's
    // name.
    c.ProgressBar1->setAccessibleName(c.Msglabel->text());
}

}  // namespace trevok::ui
