#pragma once
// The "OKÉ" / "Mégse" button row of the program's dialogs.

class QDialog;
class QDialogButtonBox;

namespace tv {

// OkBtn ("OKÉ", the default button) accepts, CancelBtn ("Mégse") rejects.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);

} // namespace tv
