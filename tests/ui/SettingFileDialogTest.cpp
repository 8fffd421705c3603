/*
 * Saves and loads setting files through the window's own buttons and file dialogs. A button's
 * click blocks while its dialog is open, so each test sets up a FileDialogHand first, which fills
 * in and closes the dialog from inside that wait. DialogRig prepares the dialogs so that the hand
 * can reach their fields. The last test shows the dialogs without blocking and reads their file
 * lists.
 */
#include <gtest/gtest.h>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>

#include "UiTestSupport.h"

namespace trevok::ui::testing {
namespace {

// Types a name into the next file dialog and accepts it; keeps what the name field showed.
struct FileDialogHand {
    // Empty means that the dialog is cancelled.
    QString typed;
    QString shown;
    // Called with a widget; false means it is not the one wanted, true that it has been dealt
    // with. The lambda captures this, so the struct must not move.
    ModalHand hand{[this](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) return false;
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!edit) return false;
        // Taken before the typed name replaces it, so it is the dialog's own offer.
        shown = edit->text();
        if (typed.isEmpty()) {
            QTimer::singleShot(0, dialog, &QFileDialog::reject);
        } else {
            edit->setText(typed);  // as the user types it
            // Closing waits for the next turn of the event loop, after this function has returned.
            // QFileDialog::accept is protected, so it is called by name.
            QTimer::singleShot(0, dialog,
                               [dialog] { QMetaObject::invokeMethod(dialog, "accept"); });
        }
        return true;
    }};
    explicit FileDialogHand(QString name) : typed(std::move(name)) {}
};

struct DialogRig : WindowRig {
    DialogRig() {
        // A native dialog has no Qt child widgets, and the search for fileNameEdit would find
        // nothing.
        form->SaveDlg().setOption(QFileDialog::DontUseNativeDialog);
        form->OpenDlg().setOption(QFileDialog::DontUseNativeDialog);
        form->SaveDlg().setDirectory(dir.path());
        form->OpenDlg().setDirectory(dir.path());
    }
};

TEST(SettingFileDialogs, SaveAddsTheSuffixAndLoadBringsTheValuesBack) {
    DialogRig rig;
    TAlignSetting& s = rig.form->Setting();
    s.SetValue(Field::TLX2, 345);
    s.SetValue(Field::LT, 77);
    {
        // Typed without a suffix, yet the file read below is kept.QLX. The block ends this hand
        // before the next one is set up.
        FileDialogHand save(rig.Path("kept"));
        rig.C().TntButton1->click();
        ASSERT_TRUE(save.hand.Seen());
    }
    const QByteArray bytes = ReadAll(rig.Path("kept.QLX"));
    ASSERT_EQ(bytes.size(), 104);
    EXPECT_TRUE(bytes.startsWith("KVDQLX"));

    // Other values than those saved, so that 345 and 77 can come back from the file alone.
    s.SetValue(Field::TLX2, 0);
    s.SetValue(Field::LT, 600);
    {
        FileDialogHand load(rig.Path("kept.QLX"));
        rig.C().TntButton2->click();
        ASSERT_TRUE(load.hand.Seen());
        EXPECT_EQ(load.shown, "QLX");  // the open dialog's first offer
    }
    EXPECT_EQ(s.GetValue(Field::TLX2), 345);
    EXPECT_EQ(rig.C().edits[ToIndex(Field::LT)]->text(), "77");

    // Both dialogs offer the last name again; cancelling touches nothing.
    {
        // Braces, because with round brackets this line would declare a function.
        FileDialogHand save{QString()};
        rig.C().TntButton1->click();
        EXPECT_EQ(save.shown, "kept.QLX");
    }
    {
        FileDialogHand load{QString()};
        rig.C().TntButton2->click();
        EXPECT_EQ(load.shown, "kept.QLX");
    }
    EXPECT_EQ(s.GetValue(Field::LT), 77);
}

TEST(SettingFileDialogs, FailuresShowTheErrorBoxAndChangeNothing) {
    DialogRig rig;
    TAlignSetting& s = rig.form->Setting();
    s.SetValue(Field::WPH, 10);
    {
        // Two helpers wait at once: this one answers the file dialog, the catcher the error box
        // that follows.
        FileDialogHand load(rig.Path("missing.QLX"));
        MessageBoxCatcher box;
        rig.C().TntButton2->click();
        ASSERT_TRUE(box.hand.Seen());
        EXPECT_TRUE(box.text.startsWith("Cannot open file")) << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith("missing.QLX.")) << box.text.toStdString();
    }
    EXPECT_EQ(s.GetValue(Field::WPH), 10);
    {
        FileDialogHand save(rig.Path("no-such-dir/x.QLX"));
        MessageBoxCatcher box;
        rig.C().TntButton1->click();
        ASSERT_TRUE(box.hand.Seen());
        EXPECT_TRUE(box.text.startsWith("Cannot create file")) << box.text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(rig.Path("no-such-dir/x.QLX")));
}

TEST(SettingFileDialogs, BothDialogsListSettingFilesInEitherCase) {
    DialogRig rig;
    // Just the names matter in this test, as no file is loaded.
    const QByteArray setting(104, '\0');
    WriteAll(rig.Path("hall.qlx"), setting);
    WriteAll(rig.Path("STAGE.QLX"), setting);
    WriteAll(rig.Path("notes.txt"), "not a setting");
    for (QFileDialog* dialog : {&rig.form->OpenDlg(), &rig.form->SaveDlg()}) {
        // Matched case-sensitively, as the desktop's own dialogs on Linux do.
        dialog->setFilter(dialog->filter() | QDir::CaseSensitive);
        dialog->setDirectory(rig.dir.path());
        dialog->show();
        auto* view = dialog->findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        auto listed = [view] {
            QStringList names;
            const QModelIndex root = view->rootIndex();
            // The model spans the file system, so rows are counted below the folder shown.
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                names << view->model()->index(row, 0, root).data().toString();
            // Sorting goes by character code, which puts capitals first: STAGE.QLX before
            // hall.qlx.
            names.sort();
            return names;
        };
        // Qt reads the folder in the background, so the rows arrive late. A timeout is not checked
        // here; the comparison below then fails and prints what was listed.
        WaitUntil([&] { return listed().size() >= 2; }, 3000);
        EXPECT_EQ(listed(), QStringList({"STAGE.QLX", "hall.qlx"}))
            << dialog->objectName().toStdString();
        dialog->hide();
    }
}

}  // namespace
}  // namespace trevok::ui::testing
