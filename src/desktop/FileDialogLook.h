#pragma once

class QFileDialog;

namespace zentora::desktop {

// Qt's own file dialog (not the desktop's) as the program shows it, once
// its file mode is set: the sidebar as wide as its places' names, and a
// folder called フォルダ wherever the dialog names one, as the program and
// the rest of Qt's translation do ("ディレクトリ" in a few of Qt's texts).
void fitFileDialog(QFileDialog *dialog);

} // namespace zentora::desktop
