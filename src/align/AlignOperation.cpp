/*
 * Runs the whole camera loop synchronously inside Begin, then finishes.
 */
#include "align/AlignOperation.h"

#include "align/SettingMover.h"

namespace trevok::align {

void TAlignOperation::Begin(IOperationDriver& driver) {
    driver.SelectIndex(index_);
    TAlignSetting& setting = driver.Setting();
    TSettingMover mover(setting);
    result_ = loop_(mover);
    // Done even when the loop failed; result_ tells how it went.
    driver.Finish(MakeResult(TResultKind::Done, "align", index_, SnapshotValues(setting)));
}

}  // namespace trevok::align
