#pragma once
// A site of two boxes of two outputs each, and its emulated wall: every box on a
// pseudo-terminal at its port, one camera's pictures written to a file, as trevok-box-sim
// --site does. For the window's Align Wall tests.
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>

#include "EmulatedSiteWall.h"
#include "SiteBoxes.h"
#include "UiTestSupport.h"
#include "files/SiteFile.h"
#include "support/Must.h"
#include "ui/site/WallAlignDialog.h"

namespace trevok::ui::testing {

// Two boxes of two outputs each in two rows, their ports in dir; a member the program does
// not know rides along.
inline std::string WriteTwoBoxSite(const QTemporaryDir& dir) {
    TSite site;
    site.name = "Hall W";
    for (int b = 0; b < 2; ++b) {
        TSiteBox box;
        box.name = b ? "right" : "left";
        box.port = dir.path().toStdString() + "/" + box.name;
        box.wall[1] = {1920 * b, 0, 1920, 1080};
        box.wall[2] = {1920 * b, 1080, 1920, 1080};
        site.boxes.push_back(box);
    }
    site.document.Set("installer", TJsonValue::String("kept as it is"));
    const std::string path = dir.path().toStdString() + "/hall.json";
    WriteAll(QString::fromStdString(path), QByteArray::fromStdString(SiteText(site)));
    return path;
}

// The boxes of the site on pseudo-terminals at their ports, and one camera's pictures of
// their wall written to a file, as trevok-box-sim --site does.
class TEmulatedSiteWall {
public:
    TEmulatedSiteWall(const std::string& sitePath, const std::string& picture)
        : site_(Must(ReadSiteFile(sitePath))), boxes_(site_, {}, {}) {
        if (const TStatus started = boxes_.Start(); !started)
            throw std::runtime_error(started.Error().text);
        // Every picture a little inside its place (the raster overshoots the place by a tenth
        // on every side), in the index shown at start and the one the run moves: where an
        // installer leaves them before the camera takes over.
        for (std::size_t k = 0; k < boxes_.Count(); ++k)
            boxes_.Server(k).WithBox([](sim::BoxEmulator& box) {
                for (int index : {0, 2})
                    for (int o = 0; o < 4; ++o) {
                        box.SetValue(index, sim::CornerSlot(o, 'X'), 200);
                        box.SetValue(index, sim::CornerSlot(o, 'Y'), 120);
                        box.SetValue(index, sim::CornerSlot(o, 'U'), 1720);
                        box.SetValue(index, sim::CornerSlot(o, 'V'), 120);
                    }
                return 0;
            });
        options_.camera = {1280, 720};
        file_ = std::make_unique<sim::TSiteWallFile>(Must(sim::MakeSiteWall(site_, options_, 0.10)),
                                                     picture, [this] { return boxes_.Live(); });
    }
    ~TEmulatedSiteWall() {
        file_.reset();
        boxes_.Stop();
    }
    sim::TSiteBoxes& Boxes() { return boxes_; }
    // Where the wall's corners are seen: what the installer clicks.
    std::array<align::TPoint, 4> Corners() const {
        return Must(sim::TSiteWallGeometry::Make(site_, sim::SiteGeometryOptions(options_, 0.10)))
            .WallCornersSeen();
    }

private:
    TSite site_;
    sim::TSiteBoxes boxes_;
    sim::TWallOptions options_;
    std::unique_ptr<sim::TSiteWallFile> file_;
};

// The two-box site in a folder of its own, its emulated wall running, its first picture
// written.
struct TSiteWallScene {
    QTemporaryDir dir;
    std::string path = WriteTwoBoxSite(dir);
    std::string picture = dir.path().toStdString() + "/camera.pgm";
    TEmulatedSiteWall wall{path, picture};
    bool ready = WaitUntil([&] { return QFile::exists(QString::fromStdString(picture)); });
};

// Opens the wall's camera in the dialog, clicks the wall's corners where the camera sees them
// and starts Align; true once every box of the run has said what it does.
inline bool StartOnTheWall(TWallAlignDialog& dialog, const TEmulatedSiteWall& wall,
                           const std::string& picture) {
    if (!dialog.OpenCamera(QString::fromStdString("file:" + picture))) return false;
    const auto corners = wall.Corners();
    for (int i = 0; i < 4; ++i) dialog.SetWallCorner(i, corners[static_cast<std::size_t>(i)]);
    return dialog.Align() && WaitUntil([&] {
               for (int row = 0; row < dialog.Progress().rowCount(); ++row)
                   if (dialog.Progress().item(row, 1)->text().isEmpty()) return false;
               return true;
           });
}

}  // namespace trevok::ui::testing
