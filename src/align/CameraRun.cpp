/*
 * Runs the whole camera loop inside Begin, then finishes the operation with the values the setting
 * holds afterwards.
 */
#include "align/CameraRun.h"

#include "align/PumpedCamera.h"
#include "align/SettingMover.h"
#include "setting/FieldValues.h"

namespace trevok::align {

void TCameraRun::Begin(IOperationDriver& driver) {
    driver.SelectIndex(plan_.index);
    TAlignSetting& setting = driver.Setting();
    {
        // A top-left move must not carry its top-right along: the loop moves each corner.
        const TShiftModeOff shiftOff(setting);
        TSettingMover mover(setting, [&driver](Field f) { driver.SendLive(f); });
        // TPumpedCamera calls its pump unchecked, so an empty one becomes a no-op.
        TPumpedCamera camera(
            camera_, pump_ ? pump_ : [] {});
        TCameraAlignment run(camera, mover);
        result_ = plan_.lineUp ? run.RunLineUp(plan_.outputs, observer_)
                               : run.Run(plan_.targets, observer_);
    }
    // Done even when the loop failed or was stopped; only result_ tells which.
    driver.Finish(MakeResult(TResultKind::Done, "align", plan_.index, SnapshotValues(setting)));
}

}  // namespace trevok::align
