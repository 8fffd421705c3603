#include "align/AlignOperation.h"

#include "align/SettingMover.h"

namespace trevok::align {

void TAlignOperation::Begin(IOperationDriver& driver) {
    TAlignSetting& setting = driver.Setting();
    TSettingMover mover(setting);
    result_ = loop_(mover);
    driver.Finish(MakeResult(TResultKind::Done, "align", setting.IndexLetter - 'A' + 1,
                             SnapshotValues(setting)));
}

}  // namespace trevok::align
