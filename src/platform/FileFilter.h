#pragma once

#include <QString>
#include <QStringList>

namespace zentora {

// What the open-file dialog is given, built from a Windows-style filter.
struct FileDialogFilters {
    QStringList nameFilters;   // "description (glob glob)" for QFileDialog
    int selected = 0;          // index into nameFilters, -1 when there are none
    QString initialFile;       // a plain file name to preselect, "" if none
};

// Builds the dialog's filters from "description|pattern|" pairs (patterns may
// be several, split by ';') and the text the file buffer starts with. Letter
// case is ignored in the patterns, as it is on the file system they were
// written for: "*.BMP" also finds "a.bmp". "*.*" means every file. A
// wildcard `initial` selects the pair that has that pattern, or is added in
// front as a filter of its own.
FileDialogFilters BuildFileDialogFilters(const QString &pairs, const QString &initial);

// A glob that matches `pattern` in any letter case ("*.BMP" -> "*.[bB][mM][pP]").
QString CaseInsensitiveGlob(const QString &pattern);

} // namespace zentora
