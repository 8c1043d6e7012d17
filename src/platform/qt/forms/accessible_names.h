#pragma once
// Screen readers name a control by its accessible name. Buttons, check boxes and groups carry their
// own caption; a slider, spin box, list or edit field is named after the label beside it (its
// buddy, the label before it in its row, or the group around it). The host's modal runner names
// every dialog's controls this way before showing it.
class QWidget;

namespace glomix {

void NameControlsForScreenReaders(QWidget& dialog);

}  // namespace glomix
